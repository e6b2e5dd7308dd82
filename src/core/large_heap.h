// Heap set-up for a short process that builds large texts in memory (the command-line runner).
#pragma once

#include <cstddef>

namespace lintora::inline core {

// Grows the heap once by `bytes` and asks for that stretch to be backed by huge pages where the
// system offers them on request (transparent huge pages in "madvise" mode); large buffers are taken
// from the heap as well. Touching fresh memory a small page at a time costs more than the work on a
// large import, and the heap is not handed back to the system in small pieces. Does nothing where
// the C library or the system lacks the means.
void prepare_large_heap(size_t bytes);

}  // namespace lintora::core
