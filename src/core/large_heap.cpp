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
  std::free(probe);
  if (before == reinterpret_cast<char*>(-1) || after == reinterpret_cast<char*>(-1) || after <= before) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(before) + page - 1) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(after) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)bytes;
#endif
}

}  // namespace lintora::core
