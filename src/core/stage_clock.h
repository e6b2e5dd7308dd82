// Named moments inside one command call, kept only while someone on the same thread is timing it
// (the window's stage timer); otherwise marking costs one thread-local test.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace lintora::inline core {

// Records a moment of the call being timed on this thread, if any.
void stage_mark(const char* name);

// Times the calls made on this thread while it lives: marks are milliseconds since its start.
class StageClock {
 public:
  StageClock();
  ~StageClock();
  StageClock(const StageClock&) = delete;
  StageClock& operator=(const StageClock&) = delete;

  // The innermost clock of this thread, or nullptr.
  static const StageClock* current();

  std::chrono::steady_clock::time_point start() const { return start_; }
  double elapsed_ms() const;
  const std::vector<std::pair<std::string, double>>& marks() const { return marks_; }

 private:
  friend void stage_mark(const char* name);
  std::chrono::steady_clock::time_point start_;
  std::vector<std::pair<std::string, double>> marks_;
  StageClock* outer_;
};

}  // namespace lintora::core
