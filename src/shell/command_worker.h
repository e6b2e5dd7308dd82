// The command worker: one thread that runs the page's synchronous commands in the order the calls
// arrive, one at a time, so the window's thread only dispatches calls and delivers answers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/command_table.h"

namespace lintora::inline shell {

class CommandWorker {
 public:
  // Hands a closure to the thread that talks to the page (the window's thread); closures must run
  // in the order they were handed over.
  using Deliver = std::function<void(std::function<void()>)>;
  // Receives a call's outcome on the delivering thread.
  using Answer = std::function<void(Result<Json>)>;

  // Commands see `context`, except that their events travel through `deliver` like the answers, so
  // every event a command sends reaches the page before that command's answer.
  CommandWorker(const CommandTable& table, AppContext& context, Deliver deliver);
  // Calls still queued are dropped unanswered; the running one is waited for.
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Queues one call; its answer is delivered once it and every earlier call have run.
  void submit(std::string name, Json args, Answer answer);
  // The same with arguments made on the worker when the call's turn comes (large arguments are
  // parsed there, not on the thread that submits).
  using MakeArgs = std::function<Json()>;
  void submit(std::string name, MakeArgs make_args, Answer answer);
  // The same, finishing on the worker: `finish` turns the outcome into the closure to deliver, so
  // encoding a large answer happens here and not on the delivering thread.
  // The outcome is the command's answer as it came (ready text stays text).
  using Finish = std::function<std::function<void()>(Result<core::Answer>)>;
  void submit_finishing(std::string name, MakeArgs make_args, Finish finish);

 private:
  struct Call {
    std::string name;
    Json args;
    MakeArgs make_args;  // when set, replaces args
    Finish finish;
  };
  class QueuedContext;

  void run();

  const CommandTable& table_;
  AppContext& context_;
  Deliver deliver_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Call> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace lintora::inline shell
