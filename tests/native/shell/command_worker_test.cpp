// The command worker: calls run off the caller's thread, one at a time, answered in arrival order,
// each call's events delivered before its answer and while it still runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/stage_clock.h"
#include "shell/command_worker.h"
#include "shell/message_head.h"

namespace lintora::shell {
namespace {

using namespace std::chrono_literals;

// Stands in for the window's thread: delivered closures wait here until the test runs them.
class FakeWindow {
 public:
  // The worker gets this closure and calls it to hand work to the window's thread. It only queues
  // the task and wakes run_until, so a delivered task never runs on the thread that delivered it.
  CommandWorker::Deliver deliver() {
    return [this](std::function<void()> task) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        tasks_.push_back(std::move(task));
      }
      // The notify comes after the lock's scope has closed, so the woken run_until can take the
      // mutex at once.
      cv_.notify_all();
    };
  }
  // Runs delivered closures until `done` holds (or a generous limit passes).
  void run_until(const std::function<bool()>& done) {
    // The limit keeps a worker that never answers from hanging the run; the test then fails on its
    // own assertions instead.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < limit) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mu_);
        // The 50 ms timeout brings the loop back to re-check done() and the limit even when
        // nothing is delivered.
        if (!cv_.wait_for(lock, 50ms, [this] { return !tasks_.empty(); })) continue;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      // The task runs outside the lock, so a task can deliver again, and the worker can keep
      // delivering, without blocking on mu_.
      task();
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

// The page as the window's thread sees it: events and answers in the order they arrive.
class PageLog : public AppContext {
 public:
  // Each event becomes one line: the event name, a space, then the dumped payload.
  void emit(const std::string& event, const Json& payload) override {
    lines.push_back(event + " " + payload.dump());
  }
  // The answer callbacks in the first test push into this same vector, so its order is the order
  // in which the window's thread ran events and answers.
  std::vector<std::string> lines;  // touched only on the window's thread
};

// The kv_work bodies write these on the worker, and the test reads them once the run is over; they
// are atomics because those are different threads.
struct Counters {
  std::atomic<int> running{0};
  // This is the highest number of kv_work bodies seen running at once; 1 means no two calls ever
  // overlapped.
  std::atomic<int> most_at_once{0};
  std::atomic<std::thread::id> last_thread{};
};

CommandTable test_table(Counters& counters) {
  CommandTable t;
  // Emits `ticks` events, sleeping a little between them, and answers its `n`.
  t.add("kv_work", CommandKind::kSync, [&counters](const Args& a, AppContext& ctx) -> Result<Json> {
    // `now` counts this call too. If compare_exchange_weak fails, it reloads `seen`, so the loop
    // ends once this call has raised the peak or a higher peak is already stored.
    const int now = counters.running.fetch_add(1) + 1;
    int seen = counters.most_at_once.load();
    while (now > seen && !counters.most_at_once.compare_exchange_weak(seen, now)) {
    }
    counters.last_thread = std::this_thread::get_id();
    // The destructor lowers `running` on every way out of the body, including a return from the
    // LINTORA_TRY lines when an argument read fails.
    struct Leave {
      std::atomic<int>& running;
      ~Leave() { running.fetch_sub(1); }
    } leave{counters.running};
    LINTORA_TRY(n, a.get<int64_t>("n"));
    LINTORA_TRY(ticks, a.get<int64_t>("ticks"));
    // With ticks = n % 4, the call with n=6 emits ticks k=1 and k=2 from the worker, sleeping 1 ms
    // before each, and then answers 6.
    for (int64_t k = 1; k <= ticks; ++k) {
      std::this_thread::sleep_for(1ms);
      ctx.emit("tick", Json{{"n", n}, {"k", k}});
    }
    return Json(n);
  });
  t.add("kv_fail", CommandKind::kSync, [](const Args&, AppContext&) -> Result<Json> { return fail("坏了"); });
  // A thrown exception is expected back as an ordinary error answer carrying its message ("error
  // thrown").
  t.add("kv_throw", CommandKind::kSync,
        [](const Args&, AppContext&) -> Result<Json> { throw std::runtime_error("thrown"); });
  return t;
}

TEST(CommandWorker, AnswersInArrivalOrderOneAtATimeWithEventsFirst) {
  Counters counters;
  const CommandTable table = test_table(counters);
  FakeWindow window;
  PageLog page;
  CommandWorker worker(table, page, window.deliver());

  // A table of calls: ordinary ones, failures of every kind in between, and what each answers.
  struct Call {
    const char* name;
    Json args;
    const char* answer;
  };
  std::vector<Call> calls;
  // This makes 12 kv_work calls plus the four inserted after n=3, 5, 7 and 9, so 16 calls in all,
  // each failure placed directly after its kv_work call.
  for (int n = 0; n < 12; ++n) {
    calls.push_back({"kv_work", Json{{"n", n}, {"ticks", n % 4}}, nullptr});
    if (n == 3) calls.push_back({"kv_fail", Json::object(), "error 坏了"});
    if (n == 5) calls.push_back({"kv_throw", Json::object(), "error thrown"});
    if (n == 7) calls.push_back({"kv_missing", Json::object(), "error command kv_missing not found"});
    // Here "n" is a string, so the argument read fails before any tick, and only an error line is
    // expected.
    if (n == 9) calls.push_back({"kv_work", Json{{"n", "x"}, {"ticks", 1}}, nullptr});
  }
  size_t answered = 0;
  for (const Call& c : calls) {
    // Answers go into the same log as events, so the comparison below checks both each call's
    // events-before-answer and the answer order across calls.
    worker.submit(c.name, c.args, [&page, &answered](Result<Json> r) {
      page.lines.push_back(r.ok() ? "answer " + r->dump() : "error " + r.error());
      ++answered;
    });
  }
  // Nothing in the log is written until run_until runs the delivered closures on this thread.
  window.run_until([&] { return answered == calls.size(); });
  ASSERT_EQ(answered, calls.size());

  std::vector<std::string> expected;
  for (const Call& c : calls) {
    if (c.answer != nullptr) {
      expected.push_back(c.answer);
      continue;
    }
    // A non-number "n" marks the bad-argument call, the only kv_work call whose expected lines are
    // a single error.
    if (!c.args["n"].is_number()) {
      expected.push_back("error invalid args `n` for command `kv_work`: invalid type: string \"x\", expected i64");
      continue;
    }
    const int64_t n = c.args["n"];
    // For example, n=5 has ticks 1 and expects one tick line (n=5, k=1) followed by "answer 5";
    // n=4 has ticks 0 and expects only its answer.
    for (int64_t k = 1; k <= c.args["ticks"].get<int64_t>(); ++k)
      expected.push_back("tick " + Json{{"n", n}, {"k", k}}.dump());
    expected.push_back("answer " + std::to_string(n));
  }
  EXPECT_EQ(page.lines, expected);
  EXPECT_EQ(counters.most_at_once.load(), 1);
  // The command bodies ran on a thread other than the one that called submit.
  EXPECT_NE(counters.last_thread.load(), std::this_thread::get_id());
}

// While one command runs, its events already reach the window's thread, and the caller is free.
TEST(CommandWorker, EventsArriveWhileTheCommandStillRuns) {
  std::atomic<bool> event_seen{false};
  std::atomic<bool> finished{false};
  CommandTable table;
  // The body waits until event_seen is set. Only Page::emit sets it, when the window's thread runs
  // the first delivered event. If that event were held back until the answer, the body would wait
  // out the 30 s and answer false.
  table.add("kv_long", CommandKind::kSync, [&](const Args&, AppContext& ctx) -> Result<Json> {
    ctx.emit("align-progress", Json{{"done", 1}, {"total", 2}});
    // Goes on only once the window has shown the first event.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!event_seen.load() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
    ctx.emit("align-progress", Json{{"done", 2}, {"total", 2}});
    return Json(event_seen.load());
  });
  FakeWindow window;
  class Page : public AppContext {
   public:
    explicit Page(std::atomic<bool>& seen) : seen_(seen) {}
    void emit(const std::string&, const Json& payload) override {
      // Only the first progress event (done == 1) sets the flag; the second one leaves it as it
      // is.
      if (payload["done"] == 1) seen_ = true;
    }
    std::atomic<bool>& seen_;
  } page(event_seen);
  CommandWorker worker(table, page, window.deliver());
  Json answer;
  // submit returns without running anything on this thread; the command runs on the worker while
  // run_until below serves its deliveries.
  worker.submit("kv_long", Json::object(), [&](Result<Json> r) {
    answer = r.ok() ? *r : Json(r.error());
    finished = true;
  });
  window.run_until([&] { return finished.load(); });
  // The answer true shows the first event reached the page while the command was still running.
  EXPECT_EQ(answer, Json(true));
}

// Calls still queued when the worker ends are dropped; the running one finishes first.
TEST(CommandWorker, EndingWaitsForTheRunningCallAndDropsTheRest) {
  std::atomic<bool> started{false};
  std::atomic<int> ran{0};
  CommandTable table;
  table.add("kv_slow", CommandKind::kSync, [&](const Args&, AppContext&) -> Result<Json> {
    started = true;
    std::this_thread::sleep_for(50ms);
    ran.fetch_add(1);
    return Json(nullptr);
  });
  FakeWindow window;
  PageLog page;
  {
    // Leaving this block destroys the worker while the first kv_slow is still asleep. The window
    // is never run here, so no answer callback runs.
    CommandWorker worker(table, page, window.deliver());
    for (int i = 0; i < 5; ++i) worker.submit("kv_slow", Json::object(), [](Result<Json>) {});
    while (!started.load()) std::this_thread::yield();
  }
  // Exactly one: destruction waited for the running body, which bumps `ran` only after its 50 ms
  // sleep, and the four queued calls never started.
  EXPECT_EQ(ran.load(), 1);
}

// Calls whose arguments are made on the worker: the maker runs there, in the call's turn.
TEST(CommandWorker, ArgumentsMadeOnTheWorkerInTurn) {
  CommandTable table;
  table.add("kv_echo", CommandKind::kSync, [](const Args& a, AppContext&) -> Result<Json> { return a.raw(); });
  FakeWindow window;
  PageLog page;
  CommandWorker worker(table, page, window.deliver());
  std::vector<std::string> answers;
  std::atomic<bool> maker_off_caller{true};
  const auto caller = std::this_thread::get_id();
  for (int k = 0; k < 3; ++k) {
    worker.submit("kv_echo", Json{{"k", k}}, [&](Result<Json> r) { answers.push_back(r->dump()); });
    // This overload takes a function that makes the arguments instead of a ready Json. The
    // expected answers alternate plain and made calls, which shows each maker ran in its own place
    // in the queue.
    worker.submit(
        "kv_echo",
        [&, k]() -> Json {
          if (std::this_thread::get_id() == caller) maker_off_caller = false;
          // For k=2 the maker returns a string, not an object, so that call's answer is the
          // "expected a map" error, not an echo.
          return k == 2 ? Json("not an object") : Json{{"made", k}};
        },
        [&](Result<Json> r) { answers.push_back(r.ok() ? r->dump() : r.error()); });
  }
  window.run_until([&] { return answers.size() == 6; });
  EXPECT_EQ(answers, (std::vector<std::string>{R"({"k":0})", R"({"made":0})", R"({"k":1})", R"({"made":1})",
                                               R"({"k":2})",
                                               "invalid args for command `kv_echo`: invalid type: string "
                                               "\"not an object\", expected a map"}));
  // The flag stays true only if no maker ran on the test's thread.
  EXPECT_TRUE(maker_off_caller.load());
}

// A finishing step runs on the worker, in the call's turn, with the stage marks of that call only;
// the window's thread only runs what it returns.
TEST(CommandWorker, FinishingRunsOnTheWorkerWithTheCallsOwnMarks) {
  CommandTable table;
  table.add("kv_marked", CommandKind::kSync, [](const Args& a, AppContext&) -> Result<Json> {
    stage_mark("inside");
    return a.raw();
  });
  FakeWindow window;
  PageLog page;
  CommandWorker worker(table, page, window.deliver());
  const auto caller = std::this_thread::get_id();
  std::vector<std::string> delivered;
  std::atomic<bool> finished_off_caller{true};
  for (int k = 0; k < 2; ++k) {
    worker.submit_finishing(
        "kv_marked", [k]() -> Json { return Json{{"k", k}}; },
        [&, k](Result<Answer> r) -> std::function<void()> {
          if (std::this_thread::get_id() == caller) finished_off_caller = false;
          // When there is no current clock, the marks are read as an empty list.
          const StageClock* clock = StageClock::current();
          std::string marks;
          for (const auto& [name, ms] : clock != nullptr ? clock->marks() : std::vector<std::pair<std::string, double>>{})
            marks += name + ";";
          // For k=0 this builds `0:{"k":0}:inside;`, that is the index, the answer text and every
          // mark name followed by ";".
          std::string text = std::to_string(k) + ":" + r->text() + ":" + marks;
          return [&delivered, text] { delivered.push_back(text); };
        });
  }
  window.run_until([&] { return delivered.size() == 2; });
  // Each call shows "inside;" once, so the second call's marks do not include the first call's
  // mark.
  EXPECT_EQ(delivered, (std::vector<std::string>{R"(0:{"k":0}:inside;)", R"(1:{"k":1}:inside;)"}));
  EXPECT_TRUE(finished_off_caller.load());
}

TEST(MessageHead, ReadsTheHeadAndStopsAtTheArguments) {
  // Each case pairs a raw message with the head expected from it, or nullopt when no head may be
  // read. The head keys count only at the top level and before "args"; the same keys inside or
  // after the arguments do not count.
  struct Case {
    const char* name;
    std::string text;
    std::optional<MessageHead> head;
  } cases[] = {
      {"invoke", R"({"id":7,"cmd":"invoke","name":"kv_run_align","args":{"name":"kv_run_align","args":{}}})",
       MessageHead{7, "invoke", "kv_run_align"}},
      {"dialog", R"( {"id":8,"cmd":"dialog_open","args":{"multiple":true}})", MessageHead{8, "dialog_open", ""}},
      {"stage times asked for", R"({"id":3,"cmd":"invoke","name":"kv_x","timing":true,"args":{}})",
       MessageHead{3, "invoke", "kv_x", true}},
      // a "timing" inside the arguments is the command's own
      {"timing among the arguments", R"({"id":4,"cmd":"invoke","name":"kv_x","args":{"timing":true}})",
       MessageHead{4, "invoke", "kv_x", false}},
      {"answer folder", R"({"id":5,"cmd":"slice","take":true,"args":{"call":4,"index":0}})",
       MessageHead{5, "slice", "", false, true}},
      {"arguments in a file", R"({"id":7,"cmd":"invoke","name":"kv_x","take":true,"argsFile":"ab12","args":{}})",
       MessageHead{7, "invoke", "kv_x", false, true, "ab12"}},
      {"take among the arguments", R"({"id":6,"cmd":"invoke","name":"kv_x","args":{"take":true}})",
       MessageHead{6, "invoke", "kv_x", false, false}},
      // The arguments are never read: broken JSON after the head still gives the head.
      {"arguments unread", R"({"id":9,"cmd":"invoke","name":"x","args":{"a":[1,2,)", MessageHead{9, "invoke", "x"}},
      {"nested keys do not count", R"({"id":1,"x":{"cmd":"no","args":1},"cmd":"invoke","args":{}})",
       MessageHead{1, "invoke", ""}},
      {"head after the arguments", R"({"args":{},"id":1,"cmd":"invoke"})", std::nullopt},
      {"no id", R"({"cmd":"invoke","args":{}})", std::nullopt},
      {"id not an integer", R"({"id":"1","cmd":"invoke","args":{}})", std::nullopt},
      {"no arguments", R"({"id":1,"cmd":"invoke"})", std::nullopt},
      {"not an object", R"([{"id":1,"cmd":"invoke","args":{}}])", std::nullopt},
      {"not JSON", "id=1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto head = read_message_head(c.text);
    // Presence must match before the fields are compared, and cases without a head skip the
    // comparison.
    ASSERT_EQ(head.has_value(), c.head.has_value());
    if (!head) continue;
    EXPECT_EQ(head->id, c.head->id);
    EXPECT_EQ(head->cmd, c.head->cmd);
    EXPECT_EQ(head->name, c.head->name);
    EXPECT_EQ(head->timing, c.head->timing);
    EXPECT_EQ(head->take, c.head->take);
    EXPECT_EQ(head->args_file, c.head->args_file);
  }
}

}  // namespace
}  // namespace lintora::shell
