// The close guard's small state machine.
#include "core/close_guard.h"

namespace lintora::inline core {

// Any arm or disarm also clears a pending question, so the page's reply counts as its answer and
// the next close request starts afresh.
void CloseGuard::set_armed(bool armed) {
  std::lock_guard lock(mutex_);
  armed_ = armed;
  asking_ = false;
}

bool CloseGuard::armed() const {
  std::lock_guard lock(mutex_);
  return armed_;
}

bool CloseGuard::on_close_request(Clock::time_point now, bool& ask) {
  std::lock_guard lock(mutex_);
  ask = false;
  if (!armed_) return true;
  // While a question waits, a repeat request closes only after kAnswerTime: asked at t=0, a
  // request at t=2 s gets false with ask unset, one at t=3 s gets true.
  if (asking_) return now - asked_at_ >= kAnswerTime;
  asking_ = true;
  asked_at_ = now;
  ask = true;
  return false;
}

void CloseGuard::set_closer(std::function<void()> closer) {
  std::lock_guard lock(mutex_);
  closer_ = std::move(closer);
}

void CloseGuard::close_now() {
  std::function<void()> closer;
  {
    std::lock_guard lock(mutex_);
    armed_ = false;
    asking_ = false;
    closer = closer_;
  }
  // The closer runs after the lock is released, so a closer that calls back into the guard cannot
  // deadlock on mutex_.
  if (closer) closer();
}

}  // namespace lintora::core
