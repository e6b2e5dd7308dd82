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

// Heap set-up for a long-lived program whose large commands run on worker threads (the window's
// command worker and its pool); called first thing on each such thread. The thread's own heap is made whole at once
// and asked for huge pages, large buffers are taken from it rather than from mappings of their own,
// and what a call frees is kept for the next call instead of going back to the system at once.
// Does nothing where the C library or the system lacks the means.
void prepare_worker_heap();

// Hands the memory the calling thread's heap and every other heap keep free back to the system,
// keeping the heaps themselves (and their huge-page advice) for later calls. For a worker thread
// once it has been idle for a while after its calls.
void trim_worker_heap();

}  // namespace lintora::core
