// The native side of the bridge: page messages to commands and dialogs, replies, events,
// and the application context that command bodies see.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "shell/command_worker.h"
#include "shell/worker_pool.h"

namespace lintora::inline shell {

class Bridge final : public AppContext {
 public:
  // services: the long-lived objects of the set-up step by name ("http").
  Bridge(GtkWindow* window, WebKitWebView* view, CommandTable table,
         std::vector<std::pair<std::string, std::shared_ptr<void>>> services);

  // Connects the script message handler of the view's content manager. Main thread.
  void attach();

  // Window drag-and-drop to the page: type "over", "leave" or "drop". Main thread.
  void send_drag_drop(const std::string& type, const std::vector<std::string>& paths);

  // The exit code asked for by a command, if any.
  std::optional<int> exit_code() const;

  void emit(const std::string& event, const Json& payload) override;
  std::optional<std::string> save_dialog(const SaveDialogOptions& options) override;
  void request_exit(int code) override;
  std::shared_ptr<void> service(const std::string& name) override;

 private:
  static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer self);
  // A message posted as JSON text: synchronous calls go to the worker unparsed.
  void handle_text(std::string text);
  void handle_message(const Json& message);
  void reply(const Json& id, bool ok, const Json& value);
  void evaluate(const std::string& script);

  GtkWindow* window_;
  WebKitWebView* view_;
  CommandTable table_;
  std::vector<std::pair<std::string, std::shared_ptr<void>>> services_;
  WorkerPool pool_;
  CommandWorker worker_;  // after table_: it runs the table's commands
  std::atomic<int> exit_code_{-1};
};

}  // namespace lintora::inline shell
