// Progress of one alignment run as the page sees it: `done` of `total` subtitles, advancing through
// the three long steps (locating, boundary refinement, final matching), each a third of the run.
// A report goes out only when `done` reaches the next fiftieth of the run, so a run sends at most
// fifty events whatever its size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

namespace lintora::inline align {

class AlignProgress {
 public:
  enum Step { kLocate = 0, kRefine = 1, kMatch = 2 };
  static constexpr size_t kMaxReports = 50;

  using Sink = std::function<void(size_t done, size_t total)>;

  // total: the run's subtitle count. An empty sink reports nothing.
  AlignProgress(size_t total, Sink sink) : total_(total), sink_(std::move(sink)) {}

  // `at` of `count` pieces of `step` are finished. `done` never goes back, and the last subtitle
  // is reported by finish() alone.
  void advance(Step step, size_t at, size_t count) {
    if (!sink_ || total_ == 0 || count == 0) return;
    // Each step is a third of the run.
    const double part = (static_cast<double>(step) + static_cast<double>(std::min(at, count)) / count) / 3.0;
    const size_t done = std::min(total_ - 1, static_cast<size_t>(part * static_cast<double>(total_)));
    report(done);
  }

  // The run is complete: reports done = total once.
  void finish() {
    if (!sink_ || total_ == 0 || finished_) return;
    finished_ = true;
    sink_(total_, total_);
  }

 private:
  void report(size_t done) {
    const size_t slot = done * kMaxReports / total_;
    if (slot <= last_slot_) return;
    last_slot_ = slot;
    sink_(done, total_);
  }

  size_t total_;
  Sink sink_;
  size_t last_slot_ = 0;
  bool finished_ = false;
};

}  // namespace lintora::inline align
