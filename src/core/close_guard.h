// Whether closing the window must ask the page first: the page arms it while it holds work not yet
// exported; the shell consults it when the window is asked to close and lets the page close it.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace lintora::inline core {

// The service name under which the shell offers its guard to commands.
inline constexpr const char* kCloseGuardServiceName = "close-guard";

class CloseGuard {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a question may go unanswered before a further close request closes anyway (a page that
  // cannot answer must not keep the window open for ever).
  static constexpr std::chrono::seconds kAnswerTime{3};

  // The page: whether a close must ask. Any call also counts as the answer to a pending question.
  void set_armed(bool armed);
  bool armed() const;

  // The shell, on a close request: true when the window may close now; false when the page is to be
  // asked (ask is set when the question should be sent, unset while one is still waiting).
  bool on_close_request(Clock::time_point now, bool& ask);

  // The shell: how the window is closed (run from any thread; it hands the work to the window's thread).
  void set_closer(std::function<void()> closer);
  // The page, after its question: disarms and closes the window.
  void close_now();

 private:
  mutable std::mutex mutex_;
  bool armed_ = false;
  bool asking_ = false;
  Clock::time_point asked_at_{};
  std::function<void()> closer_;
};

}  // namespace lintora::core
