// Waiting for a worker thread's next task, handing the memory it kept free back once it has been
// idle for a while.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/large_heap.h"

namespace lintora::inline shell {

// How long a worker waits without a task before it hands the memory kept free back to the system
// (what its tasks freed, and what the window's thread freed after them).
inline constexpr std::chrono::seconds kIdleBeforeTrim{30};

// Waits on `cv`, `lock` held, until ready(). What the tasks freed is kept for the next one while
// the user works, and handed back once no task has come for kIdleBeforeTrim after the last one
// (`worked`: a task ran since the last trim, which clears it): a heap trimmed between close tasks
// would be faulted in again on small pages where its huge pages were split.
template <class Ready>
void wait_for_work(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Ready ready, bool& worked) {
  if (worked && !cv.wait_for(lock, kIdleBeforeTrim, ready)) {
    lock.unlock();
    trim_worker_heap();
    lock.lock();
    worked = false;
  }
  cv.wait(lock, ready);
}

}  // namespace lintora::inline shell
