// The native side of the bridge: page messages to commands and dialogs, replies, events,
// and the application context that command bodies see.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "shell/command_worker.h"
#include "shell/message_parts.h"
#include "shell/page_channel.h"
#include "shell/worker_pool.h"

namespace lintora::inline shell {

class Bridge final : public AppContext {
 public:
  // services: the long-lived objects of the set-up step by name ("http").
  Bridge(GtkWindow* window, WebKitWebView* view, CommandTable table,
         std::vector<std::pair<std::string, std::shared_ptr<void>>> services);

  // Starts taking the page's messages; large answers may go through `drop` (null: none). Main thread.
  void attach(std::shared_ptr<const AnswerDrop> drop);

  // Window drag-and-drop to the page: type "over", "leave" or "drop". Main thread.
  void send_drag_drop(const std::string& type, const std::vector<std::string>& paths);

  // Prints "ready" on standard output once the page has asked for the version, the last step of
  // its start (for the start-up benchmark). Main thread.
  void print_when_ready() { print_ready_ = true; }

  // Runs `fn` once, on the main thread, when the page has asked for the version (it has bound and
  // its first screen is up): the time for work that should not compete with the page's start.
  void when_page_started(std::function<void()> fn) { on_page_started_.push_back(std::move(fn)); }

  // The exit code asked for by a command, if any.
  std::optional<int> exit_code() const;

  void emit(const std::string& event, const Json& payload) override;
  std::optional<std::string> save_dialog(const SaveDialogOptions& options) override;
  void request_exit(int code) override;
  std::shared_ptr<void> service(const std::string& name) override;

 private:
  using Reply = std::shared_ptr<PageReply>;
  // A message posted as JSON text: synchronous calls go to the worker unparsed.
  void handle_text(std::string text, Reply reply);
  void handle_message(const Json& message, Reply reply);
  // Answers on the main thread; a value is encoded as JSON text first. `id` is the call's message
  // id (a large answer to it travels in slices); an `ordered` answer (from the command worker) never
  // overtakes an earlier ordered one still travelling in slices.
  void answer(const Reply& reply, const Result<Json>& result, int64_t id = -1);
  void answer_text(const Reply& reply, bool ok, std::string text, std::string timing = {}, int64_t id = -1,
                   bool ordered = false);
  // The page asks for slice `index` of the answer to call `call`.
  void answer_slice(const Json& args, const Reply& reply);
  void end_delivery(int64_t call);
  // Drops a delivery the page stopped asking for (a reloaded page), so later answers are not held.
  void watch_delivery(int64_t call, unsigned stamp);
  // Whether a whole page message must run in call order (it goes to the command worker).
  bool runs_in_order(std::string_view text) const;
  void handle_all(std::vector<PageInbox<Reply>::Item> items);
  void watch_inbox();

  GtkWindow* window_;
  WebKitWebView* view_;
  CommandTable table_;
  std::vector<std::pair<std::string, std::shared_ptr<void>>> services_;
  WorkerPool pool_;
  CommandWorker worker_;  // after table_: it runs the table's commands
  std::atomic<int> exit_code_{-1};
  // Answers travelling in slices, by call id; main thread only.
  struct Delivery {
    std::vector<std::string> slices;
    size_t handed = 0;
    bool ordered = false;
    unsigned stamp = 0;
    int64_t last_asked_us = 0;  // monotonic time of the last request
  };
  std::map<int64_t, Delivery> deliveries_;
  unsigned stamps_ = 0;
  int64_t ordered_call_ = -1;  // the ordered answer travelling in slices, if any
  std::deque<std::function<void()>> held_;  // ordered answers waiting behind it
  bool print_ready_ = false;
  PageInbox<Reply> inbox_;  // main thread
  bool inbox_watched_ = false;
  bool page_started_ = false;
  std::shared_ptr<const AnswerDrop> drop_;  // set by attach
  std::vector<std::function<void()>> on_page_started_;
};

}  // namespace lintora::inline shell
