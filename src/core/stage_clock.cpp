// The clock of the innermost StageClock on each thread.
#include "core/stage_clock.h"

namespace lintora::inline core {

namespace {
thread_local StageClock* current_clock = nullptr;
}

// Pushes this clock onto the thread's chain: the previous innermost clock is saved in outer_ and
// the destructor restores it, so nested clocks must end in reverse order of creation, as scoped
// locals do.
StageClock::StageClock() : start_(std::chrono::steady_clock::now()), outer_(current_clock) { current_clock = this; }

StageClock::~StageClock() { current_clock = outer_; }

const StageClock* StageClock::current() { return current_clock; }

double StageClock::elapsed_ms() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

void stage_mark(const char* name) {
  // Marks go only to the innermost clock; an enclosing clock on the same thread receives none of
  // them.
  if (current_clock != nullptr) current_clock->marks_.emplace_back(name, current_clock->elapsed_ms());
}

}  // namespace lintora::core
