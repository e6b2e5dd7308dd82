// glibc's allocator keeps growing one heap with brk; the stretch grown here is what the first
// large buffers land in.
#include "core/large_heap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace lintora::inline core {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
namespace {
// glibc refuses a larger mmap threshold on 64-bit systems.
constexpr int kMaxMmapThreshold = 32 << 20;
// glibc's block header before each pointer it hands out (two size fields), and the huge page size.
constexpr uintptr_t kChunkHead = 2 * sizeof(size_t);
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// The end of the heap's first huge-page block, held for the life of the process.
void* kept_back = nullptr;
// glibc gives each thread that allocates a heap of its own (an arena) in a mapping of this size,
// aligned to it: twice the largest mmap threshold.
constexpr uintptr_t kThreadHeap = uintptr_t{2} * kMaxMmapThreshold;
// What a worker's heap keeps free between calls: more than the whole heap, so nothing is given back
// until the idle trim.
constexpr int kKeepFree = 2 * static_cast<int>(kThreadHeap);
// glibc's default top pad, put back once the worker's heap is made.
constexpr int kDefaultTopPad = 128 << 10;
// A freed block at least this large makes glibc consider trimming its heap.
constexpr size_t kTrimTrigger = size_t{256} << 10;

// Whether an anonymous mapping starts at `base` (the start of a thread heap) and holds `at`, from
// /proc/self/maps.
bool anonymous_mapping_from(uintptr_t base, uintptr_t at) {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return false;
  bool found = false;
  char line[512];
  while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long from = 0, to = 0, inode = 1;
    char path[2] = "";
    const int n = std::sscanf(line, "%lx-%lx %*s %*s %*s %lu %1s", &from, &to, &inode, path);
    found = n >= 3 && from == base && at < to && inode == 0 && path[0] == '\0';
  }
  std::fclose(maps);
  return found;
}

// The allocator's settings are the process's: workers that set their heaps up or trim them at the
// same moment take turns.
std::mutex& settings_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The end of the worker heap's first huge-page block, held for the life of the thread; and whether
// the thread's heap is set up.
thread_local void* thread_kept_back = nullptr;
thread_local bool worker_heap_prepared = false;

// Keeps the rest of the huge-page block the heap's top starts in: the block already has small pages
// (the heap's own header), so a large buffer starting in it would keep its first megabytes on them.
// `last` is the last block taken from the heap's top.
void keep_back_to_boundary(void* last) {
  const auto at = reinterpret_cast<uintptr_t>(last);
  // A block in use ends its usable size plus one size field after its start.
  const uintptr_t top = at - kChunkHead + malloc_usable_size(last) + sizeof(size_t);
  const uintptr_t boundary = (top + kHugePage - 1) & ~(kHugePage - 1);
  if (boundary - top < 4 * kChunkHead) return;
  void* filler = std::malloc(boundary - top - kChunkHead / 2);
  if (reinterpret_cast<uintptr_t>(filler) == top + kChunkHead) {
    thread_kept_back = filler;
  } else {
    std::free(filler);
  }
}
}  // namespace
#endif

void prepare_large_heap(size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  if (bytes == 0) return;
  const int pad = bytes > INT32_MAX / 4 ? INT32_MAX / 4 : static_cast<int>(bytes);
  // Buffers up to the allocator's largest threshold (32 MB) from the heap, not from mappings of
  // their own that would start on small pages again; the heap grown by the pad at a time and
  // kept, not trimmed back after every large free.
  mallopt(M_MMAP_THRESHOLD, pad < kMaxMmapThreshold ? pad : kMaxMmapThreshold);
  mallopt(M_TOP_PAD, pad);
  mallopt(M_TRIM_THRESHOLD, pad * 2);
  // A block just larger than the free top makes the heap grow now, by the pad, right after its old
  // end; the block's own header and the new top's header both land before the grown stretch, which
  // must stay untouched until it is marked (a page touched first would keep its 2 MB on small
  // pages). volatile: a malloc and free of an unused block may be left out altogether.
  const size_t top = mallinfo2().keepcost;
  auto* const before = static_cast<char*>(sbrk(0));
  void* volatile probe = std::malloc(top + 64);
  auto* const after = static_cast<char*>(sbrk(0));
  const auto chunk = reinterpret_cast<uintptr_t>(static_cast<void*>(probe)) - kChunkHead;
  std::free(probe);
  if (before == reinterpret_cast<char*>(-1) || after == reinterpret_cast<char*>(-1) || after <= before) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(before) + page - 1) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(after) & ~(page - 1);
  if (end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0) return;

  // The 2 MB block the old heap ends in has small pages already. The free top now starts inside it,
  // so the first large buffer would too: the rest of that block is kept back for good (a block
  // sized to end on the boundary, where the next one starts), and large buffers start on a whole
  // huge page. A block that lands elsewhere is given back.
  const uintptr_t boundary = (chunk + kHugePage - 1) & ~(kHugePage - 1);
  if (boundary - chunk >= 4 * kChunkHead && boundary + kHugePage <= end) {
    void* filler = std::malloc(boundary - chunk - kChunkHead / 2);
    if (reinterpret_cast<uintptr_t>(filler) == chunk + kChunkHead) {
      kept_back = filler;
    } else {
      std::free(filler);
    }
  }
#else
  (void)bytes;
#endif
}

void prepare_worker_heap() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  if (worker_heap_prepared) return;
  worker_heap_prepared = true;
  const std::lock_guard<std::mutex> lock(settings_mutex());
  // Large buffers from the heap (a mapping of their own starts on small pages each call, and is
  // handed back at once); freed memory kept.
  mallopt(M_MMAP_THRESHOLD, kMaxMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kKeepFree);
  // The thread's first allocation makes its heap; with this pad the heap is writable whole from the
  // start, so it is one mapping that huge pages can fill end to end.
  mallopt(M_TOP_PAD, static_cast<int>(kThreadHeap));
  void* volatile first = std::malloc(64);
  mallopt(M_TOP_PAD, kDefaultTopPad);
  if (first == nullptr) return;
  const auto at = reinterpret_cast<uintptr_t>(static_cast<void*>(first));
  const uintptr_t base = at & ~(kThreadHeap - 1);
  // A thread that shares the main heap (too many threads) is left as it is.
  if (anonymous_mapping_from(base, at) &&
      madvise(reinterpret_cast<void*>(base), kThreadHeap, MADV_HUGEPAGE) == 0) {
    // A fresh block, so reading the mappings has left nothing between it and the heap's top.
    void* const last = std::malloc(64);
    if (last != nullptr) keep_back_to_boundary(last);
    std::free(last);
  }
  std::free(first);
#endif
}

void trim_worker_heap() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  // A thread heap gives back its free top only when a large block is freed and the top is above the
  // trim threshold; the trim below gives back the free blocks inside every heap and the main heap's
  // top. The heaps stay mapped with their advice, so the next large call gets huge pages again.
  // The block held back goes with the rest and is taken again afterwards: the trim leaves the
  // first page of the free top in place, and with it small pages in the huge-page block it is in.
  const std::lock_guard<std::mutex> lock(settings_mutex());
  void* const held = std::exchange(thread_kept_back, nullptr);
  std::free(held);
  mallopt(M_TRIM_THRESHOLD, kTrimTrigger);
  mallopt(M_TOP_PAD, 0);
  void* volatile block = std::malloc(kTrimTrigger);
  std::free(block);
  malloc_trim(0);
  mallopt(M_TOP_PAD, kDefaultTopPad);
  mallopt(M_TRIM_THRESHOLD, kKeepFree);
  if (held != nullptr) {
    void* const last = std::malloc(64);
    if (last != nullptr) keep_back_to_boundary(last);
    std::free(last);
  }
#endif
}

}  // namespace lintora::core
