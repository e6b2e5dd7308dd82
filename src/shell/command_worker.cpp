// The command worker: a FIFO of calls drained by one thread.
#include "shell/command_worker.h"

#include "core/large_heap.h"
#include "core/stage_clock.h"
#include "shell/idle_trim.h"

namespace lintora::inline shell {

// The context a command runs with: events go through the delivery channel, so they keep their
// place before the answer; everything else is the window's own context.
class CommandWorker::QueuedContext final : public AppContext {
 public:
  QueuedContext(AppContext& base, const Deliver& deliver) : base_(base), deliver_(deliver) {}
  void emit(const std::string& event, const Json& payload) override {
    deliver_([&base = base_, event, payload] { base.emit(event, payload); });
  }
  std::optional<std::string> save_dialog(const SaveDialogOptions& options) override {
    return base_.save_dialog(options);
  }
  void request_exit(int code) override { base_.request_exit(code); }
  std::shared_ptr<void> service(const std::string& name) override { return base_.service(name); }

 private:
  AppContext& base_;
  const Deliver& deliver_;
};

CommandWorker::CommandWorker(const CommandTable& table, AppContext& context, Deliver deliver)
    : table_(table), context_(context), deliver_(std::move(deliver)) {
  thread_ = std::thread([this] { run(); });
}

CommandWorker::~CommandWorker() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  thread_.join();
}

namespace {

CommandWorker::Finish deliver_as_is(CommandWorker::Answer answer) {
  return [answer = std::move(answer)](Result<core::Answer> outcome) -> std::function<void()> {
    Result<Json> result = outcome.ok() ? Result<Json>(std::move(outcome).value().take_tree())
                                       : Result<Json>(fail(outcome.error()));
    auto shared = std::make_shared<Result<Json>>(std::move(result));
    return [answer, shared] { answer(std::move(*shared)); };
  };
}

}  // namespace

void CommandWorker::submit(std::string name, Json args, Answer answer) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back(Call{std::move(name), std::move(args), nullptr, deliver_as_is(std::move(answer))});
  }
  cv_.notify_one();
}

void CommandWorker::submit(std::string name, MakeArgs make_args, Answer answer) {
  submit_finishing(std::move(name), std::move(make_args), deliver_as_is(std::move(answer)));
}

void CommandWorker::submit_finishing(std::string name, MakeArgs make_args, Finish finish) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back(Call{std::move(name), Json(), std::move(make_args), std::move(finish)});
  }
  cv_.notify_one();
}

void CommandWorker::run() {
  // Large imports and checks build their texts here: this thread's heap is set up for large
  // buffers before it allocates anything.
  prepare_worker_heap();
  QueuedContext context(context_, deliver_);
  bool trim_due = false;  // a call has run since the last trim
  for (;;) {
    Call call;
    {
      std::unique_lock<std::mutex> lock(mu_);
      wait_for_work(lock, cv_, [this] { return stopping_ || !queue_.empty(); }, trim_due);
      if (stopping_) return;
      call = std::move(queue_.front());
      queue_.pop_front();
    }
    // The table turns unknown names, bad arguments and anything thrown into messages, so one
    // failing call never ends the loop.
    // Marks of the call's stages, read by a finishing step that times them.
    StageClock clock;
    if (call.make_args) call.args = call.make_args();
    deliver_(call.finish(table_.call_answer(call.name, std::move(call.args), context)));
    trim_due = true;
  }
}

}  // namespace lintora::inline shell
