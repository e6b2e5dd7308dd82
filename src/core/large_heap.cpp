// glibc's allocator keeps growing one heap with brk; the stretch grown here is what the first
// large buffers land in.
#include "core/large_heap.h"

#include <cstdint>
#include <cstdlib>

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

}  // namespace lintora::core
