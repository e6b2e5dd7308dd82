// The worker pool: a queue and a condition variable.
#include "shell/worker_pool.h"

#include "core/large_heap.h"
#include "shell/idle_trim.h"

namespace lintora::inline shell {

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back(std::move(task));
  }
  cv_.notify_one();
}

void WorkerPool::run() {
  // Some tasks are large too (saving a long check to the history): each worker's heap is set up
  // like the command worker's, and handed back once the worker has been idle for a while.
  prepare_worker_heap();
  bool trim_due = false;  // a task has run since the last trim
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mu_);
      wait_for_work(lock, cv_, [this] { return stopping_ || !queue_.empty(); }, trim_due);
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
    trim_due = true;
  }
}

}  // namespace lintora::inline shell
