// The native side of the bridge: page messages to commands and dialogs, replies, events,
// and the application context that command bodies see.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "shell/command_worker.h"
#include "shell/page_channel.h"
#include "shell/worker_pool.h"

namespace lintora::inline shell {

class Bridge final : public AppContext {
 public:
  // services: the long-lived objects of the set-up step by name ("http").
  Bridge(GtkWindow* window, WebKitWebView* view, CommandTable table,
         std::vector<std::pair<std::string, std::shared_ptr<void>>> services);

  // Starts taking the page's messages. Main thread.
  void attach();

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
  // Answers on the main thread; a value is encoded as JSON text first.
  void answer(const Reply& reply, const Result<Json>& result);
  void answer_text(const Reply& reply, bool ok, std::string text, std::string timing = {});

  GtkWindow* window_;
  WebKitWebView* view_;
  CommandTable table_;
  std::vector<std::pair<std::string, std::shared_ptr<void>>> services_;
  WorkerPool pool_;
  CommandWorker worker_;  // after table_: it runs the table's commands
  std::atomic<int> exit_code_{-1};
  bool print_ready_ = false;
  bool page_started_ = false;
  std::vector<std::function<void()>> on_page_started_;
};

}  // namespace lintora::inline shell
