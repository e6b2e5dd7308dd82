// Bridge: one page message {id, cmd, args} becomes a command call or a dialog; the answer goes back
// as JSON text through the page channel. Synchronous commands run on the command worker, in arrival
// order, one at a time, and their answers are encoded there; asynchronous ones on the worker pool;
// instant ones right here. Every answer and event is delivered on the main thread.
#include "shell/bridge.h"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <utility>

#include "core/json.h"
#include "core/stage_clock.h"
#include "shell/answer_slices.h"
#include "shell/bridge_script.h"
#include "shell/dialog_options.h"
#include "shell/file_dialogs.h"
#include "shell/main_thread.h"
#include "shell/message_head.h"

namespace lintora::inline shell {

namespace {
constexpr unsigned kWorkers = 4;
// A delivery whose next slice the page has not asked for in this long is dropped.
constexpr int64_t kStalledDeliveryUs = 30 * G_USEC_PER_SEC;

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Milliseconds since 1970, the clock the page can compare with (its time origin plus now()).
double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The arguments the page left in a file of the answer folder (too long for a message); {} when the
// file is gone or not JSON, which the command then refuses as missing arguments.
Json args_from_file(const AnswerDrop* drop, const std::string& token) {
  if (drop == nullptr) return Json::object();
  auto taken = take_file(drop->folder(), token);
  if (!taken.ok()) {
    std::fprintf(stderr, "lintora: %s\n", taken.error().c_str());
    return Json::object();
  }
  Json args = Json::parse(taken->bytes(), nullptr, false);
  return args.is_discarded() ? Json::object() : std::move(args);
}

// The arguments of an invoke message: {"args": {"name": …, "args": {…}}}, or those of its file.
Json invoke_args_of(const std::string& text, const std::string& args_file, const AnswerDrop* drop) {
  if (!args_file.empty()) return args_from_file(drop, args_file);
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("args")) return Json::object();
  Json& args = message["args"];
  return args.is_object() && args.contains("args") ? std::move(args["args"]) : Json::object();
}

// A call's outcome as the page reads it: the value, or the message, as JSON text.
std::string answer_text_of(const Result<Json>& result) {
  return result.ok() ? dump_json(*result) : dump_json(Json(result.error()));
}

// The same for an answer that may already be text: large answers are written once, never as a tree.
std::string answer_text_of(const Result<core::Answer>& result) {
  return result.ok() ? result->text() : dump_json(Json(result.error()));
}

// The stage times of a call on the worker, as JSON text: when it started after its arrival, then
// each mark of its clock (milliseconds since it started) and the sizes that crossed.
std::string timing_text(double received_at, Clock::time_point received, size_t bytes_in, size_t bytes_out) {
  const StageClock* clock = StageClock::current();
  Json timing = Json::object();
  timing["received_at"] = received_at;
  timing["queued"] = clock != nullptr ? ms_between(received, clock->start()) : 0.0;
  Json marks = Json::object();
  if (clock != nullptr) {
    for (const auto& [name, ms] : clock->marks()) marks[name] = ms;
  }
  timing["marks"] = std::move(marks);
  timing["bytes_in"] = bytes_in;
  timing["bytes_out"] = bytes_out;
  return dump_json(timing);
}

// Adds the time from the call's arrival to its answer, measured on the main thread.
std::string with_answered(std::string timing, Clock::time_point received) {
  Json parsed = Json::parse(timing, nullptr, false);
  if (!parsed.is_object()) return timing;
  parsed["answered"] = ms_between(received, Clock::now());
  parsed["replied_at"] = wall_ms();
  return dump_json(parsed);
}

}  // namespace

Bridge::Bridge(GtkWindow* window, WebKitWebView* view, CommandTable table,
               std::vector<std::pair<std::string, std::shared_ptr<void>>> services)
    : window_(window),
      view_(view),
      table_(std::move(table)),
      services_(std::move(services)),
      pool_(kWorkers),
      worker_(table_, *this, [](std::function<void()> task) { run_on_main(std::move(task)); }) {}

void Bridge::attach(std::shared_ptr<const AnswerDrop> drop) {
  drop_ = drop;
  listen_to_page(view_, kMessageHandler, std::move(drop), [this](std::string text, Reply reply) {
    // A long message comes in parts: it is handled, with the reply of its last part, once whole;
    // calls made after it that run in order wait for it.
    handle_all(inbox_.add(std::move(text), std::move(reply), g_get_monotonic_time(),
                          [this](std::string_view whole) { return runs_in_order(whole); }));
    if (inbox_.open() > 0) watch_inbox();
  });
}

bool Bridge::runs_in_order(std::string_view text) const {
  const auto head = read_message_head(text);
  if (!head || head->cmd != "invoke") return false;
  const auto kind = table_.kind(head->name);
  // unknown names too: their messages come back in order with the rest
  return !kind || *kind == CommandKind::kSync;
}

void Bridge::handle_all(std::vector<PageInbox<Reply>::Item> items) {
  for (auto& [text, reply] : items) handle_text(std::move(text), std::move(reply));
}

void Bridge::watch_inbox() {
  if (inbox_watched_) return;
  inbox_watched_ = true;
  g_timeout_add_seconds(
      1,
      [](gpointer data) -> gboolean {
        auto* bridge = static_cast<Bridge*>(data);
        bridge->handle_all(bridge->inbox_.expire(g_get_monotonic_time()));
        if (bridge->inbox_.open() > 0) return G_SOURCE_CONTINUE;
        bridge->inbox_watched_ = false;
        return G_SOURCE_REMOVE;
      },
      this);
}

void Bridge::handle_text(std::string text, Reply reply) {
  // A message dropped for going past a limit: its caller hears why, and nothing runs.
  if (text.starts_with(kDroppedMessageMark)) {
    answer_text(reply, false, text.substr(kDroppedMessageMark.size()));
    return;
  }
  auto head = read_message_head(text);
  if (head && head->take) reply->allow_take();
  const auto kind = head && head->cmd == "invoke" ? table_.kind(head->name) : std::nullopt;
  if (kind == CommandKind::kAsync) {
    pool_.post([this, id = head->id, name = head->name, file = head->args_file, text = std::move(text),
                reply = std::move(reply)]() mutable {
      auto result = table_.call_answer(name, invoke_args_of(text, file, drop_.get()), *this);
      run_on_main([this, id, ok = result.ok(), answer = answer_text_of(result), reply = std::move(reply)]() mutable {
        answer_text(reply, ok, std::move(answer), {}, id);
      });
    });
    return;
  }
  if (kind == CommandKind::kSync) {
    const Clock::time_point received = Clock::now();
    const bool timing = head->timing;
    const double received_at = timing ? wall_ms() : 0.0;
    const size_t bytes_in = text.size();
    const int64_t id = head->id;
    worker_.submit_finishing(
        head->name,
        [this, file = head->args_file, text = std::move(text)]() -> Json {
          Json args = invoke_args_of(text, file, drop_.get());
          stage_mark("args");
          return args;
        },
        [this, id, reply = std::move(reply), timing, received, received_at, bytes_in](Result<core::Answer> result) mutable
        -> std::function<void()> {
          stage_mark("called");
          std::string answer = answer_text_of(result);
          stage_mark("encoded");
          std::string times = timing ? timing_text(received_at, received, bytes_in, answer.size()) : std::string();
          // The reply leaves this thread inside the closure, so it is released on the main thread.
          return [this, id, reply = std::move(reply), ok = result.ok(), answer = std::move(answer),
                  times = std::move(times), received]() mutable {
            answer_text(reply, ok, std::move(answer), times.empty() ? std::string() : with_answered(times, received), id,
                        true);
          };
        });
    return;
  }
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;  // the page's script fails the call
  handle_message(message, std::move(reply));
}

void Bridge::handle_message(const Json& message, Reply reply) {
  const Json id_value = message.value("id", Json());
  if (!id_value.is_number_integer()) return;
  const int64_t id = id_value.get<int64_t>();
  const std::string cmd = message.value("cmd", std::string());
  const Json args = message.contains("args") ? message["args"] : Json::object();

  if (cmd == "slice") {
    answer_slice(args, reply);
    return;
  }

  if (cmd == "invoke") {
    const std::string name = args.is_object() ? args.value("name", std::string()) : std::string();
    Json call_args = args.is_object() && args.contains("args") ? args["args"] : Json::object();
    if (const Json file = message.value("argsFile", Json()); file.is_string()) {
      call_args = args_from_file(drop_.get(), file.get<std::string>());
    }
    if (table_.kind(name) == CommandKind::kAsync) {
      pool_.post([this, id, name, call_args = std::move(call_args), reply = std::move(reply)]() mutable {
        auto result = table_.call_answer(name, std::move(call_args), *this);
        run_on_main([this, id, ok = result.ok(), answer = answer_text_of(result), reply = std::move(reply)]() mutable {
          answer_text(reply, ok, std::move(answer), {}, id);
        });
      });
      return;
    }
    if (table_.kind(name) == CommandKind::kInstant) {
      answer(reply, table_.call(name, std::move(call_args), *this), id);
      if (name == "kv_app_version" && !page_started_) {
        page_started_ = true;
        if (print_ready_) {
          std::printf("ready\n");
          std::fflush(stdout);
        }
        for (auto& fn : std::exchange(on_page_started_, {})) fn();
      }
      return;
    }
    // Unknown names too, so their messages come back in order with the rest.
    worker_.submit_finishing(
        name, [call_args = std::move(call_args)]() mutable -> Json { return std::move(call_args); },
        [this, id, reply = std::move(reply)](Result<core::Answer> result) mutable -> std::function<void()> {
          return [this, id, reply = std::move(reply), ok = result.ok(), text = answer_text_of(result)]() mutable {
            answer_text(reply, ok, std::move(text), {}, id, true);
          };
        });
    return;
  }
  if (cmd == "dialog_open" || cmd == "dialog_save") {
    // Leave the message callback before the dialog runs its own loop.
    run_on_main([this, cmd, args, reply = std::move(reply)] {
      if (cmd == "dialog_open") {
        OpenDialogOptions options = open_options_from_json(args);
        answer(reply, open_dialog_answer(run_open_dialog(window_, options), options.multiple));
      } else {
        auto path = run_save_dialog(window_, save_options_from_json(args));
        answer(reply, path ? Json(*path) : Json(nullptr));
      }
    });
    return;
  }
  answer(reply, fail("unknown shell call `" + cmd + "`"));
}

void Bridge::answer(const Reply& reply, const Result<Json>& result, int64_t id) {
  answer_text(reply, result.ok(), answer_text_of(result), {}, id);
}

void Bridge::answer_text(const Reply& reply, bool ok, std::string text, std::string timing, int64_t id,
                         bool ordered) {
  if (ordered && ordered_call_ >= 0) {
    // The worker answers in call order; the page must see them so even when one travels in slices.
    held_.push_back([this, reply, ok, text = std::move(text), timing = std::move(timing), id]() mutable {
      answer_text(reply, ok, std::move(text), std::move(timing), id, true);
    });
    return;
  }
  // A large list goes as a head and slices the page parses one at a time, so no single message
  // holds the page's thread for long; anything else goes whole.
  std::optional<std::vector<std::string>> slices;
  if (ok && id >= 0 && text.size() > kAnswerSlicedAbove) {
    slices = slice_json_array(text, reply->can_take() ? kAnswerSliceBytesTaken : kAnswerSliceBytes);
  }
  if (slices && slices->size() > 1) {
    std::string().swap(text);
    const size_t count = slices->size();
    const unsigned stamp = ++stamps_;
    deliveries_[id] = Delivery{std::move(*slices), 0, ordered, stamp, g_get_monotonic_time()};
    if (ordered) ordered_call_ = id;
    reply->send_sliced(count, std::move(timing));
    watch_delivery(id, stamp);
  } else {
    reply->send(ok, std::move(text), std::move(timing));
  }
  if (exit_code_.load() >= 0) {
    // The program ends once the answer is on its way.
    run_on_main([] { gtk_main_quit(); });
  }
}

void Bridge::answer_slice(const Json& args, const Reply& reply) {
  const Json call = args.is_object() ? args.value("call", Json()) : Json();
  const Json index = args.is_object() ? args.value("index", Json()) : Json();
  auto it = call.is_number_integer() ? deliveries_.find(call.get<int64_t>()) : deliveries_.end();
  if (it == deliveries_.end() || !index.is_number_unsigned() || index.get<uint64_t>() >= it->second.slices.size()) {
    reply->send(false, dump_json(Json("回答的分段已不存在")));
    return;
  }
  Delivery& d = it->second;
  reply->send(true, std::move(d.slices[index.get<size_t>()]));
  d.last_asked_us = g_get_monotonic_time();
  if (++d.handed == d.slices.size()) end_delivery(it->first);
}

void Bridge::end_delivery(int64_t call) {
  auto it = deliveries_.find(call);
  if (it == deliveries_.end()) return;
  deliveries_.erase(it);
  if (call != ordered_call_) return;
  ordered_call_ = -1;
  // The answers held behind it, in order, until one of them travels in slices in turn.
  while (!held_.empty() && ordered_call_ < 0) {
    auto next = std::move(held_.front());
    held_.pop_front();
    next();
  }
}

void Bridge::watch_delivery(int64_t call, unsigned stamp) {
  struct Watch {
    Bridge* bridge;
    int64_t call;
    unsigned stamp;
  };
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, 5,
      [](gpointer data) -> gboolean {
        const auto* w = static_cast<Watch*>(data);
        auto& deliveries = w->bridge->deliveries_;
        auto it = deliveries.find(w->call);
        if (it == deliveries.end() || it->second.stamp != w->stamp) return G_SOURCE_REMOVE;
        if (g_get_monotonic_time() - it->second.last_asked_us < kStalledDeliveryUs) return G_SOURCE_CONTINUE;
        w->bridge->end_delivery(w->call);
        return G_SOURCE_REMOVE;
      },
      new Watch{this, call, stamp}, [](gpointer data) { delete static_cast<Watch*>(data); });
}

void Bridge::send_drag_drop(const std::string& type, const std::vector<std::string>& paths) {
  Json payload = Json::object();
  payload["type"] = type;
  payload["paths"] = paths;
  push_to_page(view_, "__dragDrop", {dump_json(payload)});
}

std::optional<int> Bridge::exit_code() const {
  int code = exit_code_.load();
  if (code < 0) return std::nullopt;
  return code;
}

void Bridge::emit(const std::string& event, const Json& payload) {
  std::vector<std::string> texts{dump_json(Json(event)), dump_json(payload)};
  if (on_main_thread()) {
    push_to_page(view_, "__event", std::move(texts));
  } else {
    run_on_main([this, texts = std::move(texts)]() mutable { push_to_page(view_, "__event", std::move(texts)); });
  }
}

std::optional<std::string> Bridge::save_dialog(const SaveDialogOptions& options) {
  if (on_main_thread()) return run_save_dialog(window_, options);
  // A worker waits while the main thread shows the dialog.
  auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = answer->get_future();
  run_on_main([this, options, answer] { answer->set_value(run_save_dialog(window_, options)); });
  return future.get();
}

void Bridge::request_exit(int code) { exit_code_.store(code < 0 ? 1 : code); }

std::shared_ptr<void> Bridge::service(const std::string& name) {
  for (const auto& [key, value] : services_) {
    if (key == name) return value;
  }
  return nullptr;
}

}  // namespace lintora::inline shell
