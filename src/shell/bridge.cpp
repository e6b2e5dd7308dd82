// Bridge: one page message {id, cmd, args} becomes a command call or a dialog; the answer goes
// back by evaluating __KV_SHELL__.__reply in the page. Synchronous commands run on the command
// worker, in arrival order, one at a time; asynchronous ones on the worker pool; instant ones right
// here. Every answer and event is delivered on the main thread.
#include "shell/bridge.h"

#include <future>

#include "shell/bridge_script.h"
#include "shell/dialog_options.h"
#include "shell/file_dialogs.h"
#include "core/json.h"
#include "shell/main_thread.h"
#include "shell/message_head.h"

namespace lintora::inline shell {

namespace {
constexpr unsigned kWorkers = 4;
}

Bridge::Bridge(GtkWindow* window, WebKitWebView* view, CommandTable table,
               std::vector<std::pair<std::string, std::shared_ptr<void>>> services)
    : window_(window),
      view_(view),
      table_(std::move(table)),
      services_(std::move(services)),
      pool_(kWorkers),
      worker_(table_, *this, [](std::function<void()> task) { run_on_main(std::move(task)); }) {}

void Bridge::attach() {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  std::string signal = std::string("script-message-received::") + kMessageHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(manager, kMessageHandler);
}

void Bridge::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  auto* bridge = static_cast<Bridge*>(self);
  if (jsc_value_is_string(value)) {
    // The page's script posts its calls as JSON text: a copy here, the parsing where the call runs.
    gchar* posted = jsc_value_to_string(value);
    std::string message_text = posted != nullptr ? posted : "";
    g_free(posted);
    bridge->handle_text(std::move(message_text));
    return;
  }
  gchar* text = jsc_value_to_json(value, 0);
  // too deep a message is dropped like one that is not JSON: its id cannot be read safely
  Json message = text != nullptr && check_json_depth(text).ok() ? Json::parse(text, nullptr, false) : Json();
  g_free(text);
  if (message.is_discarded() || !message.is_object()) return;
  static_cast<Bridge*>(self)->handle_message(message);
}

namespace {

// The arguments of an invoke message: {"args": {"name": …, "args": {…}}}.
Json invoke_args_of(const std::string& text) {
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("args")) return Json::object();
  Json& args = message["args"];
  return args.is_object() && args.contains("args") ? std::move(args["args"]) : Json::object();
}

}  // namespace

void Bridge::handle_text(std::string text) {
  auto head = read_message_head(text);
  const auto kind = head && head->cmd == "invoke" ? table_.kind(head->name) : std::nullopt;
  if (kind == CommandKind::kAsync) {
    pool_.post([this, id = Json(head->id), name = head->name, text = std::move(text)] {
      auto result = table_.call(name, invoke_args_of(text), *this);
      run_on_main([this, id, result = std::move(result)] {
        if (result.ok()) reply(id, true, *result);
        else reply(id, false, Json(result.error()));
      });
    });
    return;
  }
  if (kind == CommandKind::kSync) {
    const Json id(head->id);
    worker_.submit(
        head->name, [text = std::move(text)]() -> Json { return invoke_args_of(text); },
        [this, id](Result<Json> result) {
          if (result.ok()) reply(id, true, *result);
          else reply(id, false, Json(result.error()));
        });
    return;
  }
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  handle_message(message);
}

void Bridge::handle_message(const Json& message) {
  const Json id = message.value("id", Json());
  if (!id.is_number_integer()) return;
  const std::string cmd = message.value("cmd", std::string());
  const Json args = message.contains("args") ? message["args"] : Json::object();

  if (cmd == "invoke") {
    const std::string name = args.is_object() ? args.value("name", std::string()) : std::string();
    Json call_args = args.is_object() && args.contains("args") ? args["args"] : Json::object();
    if (table_.kind(name) == CommandKind::kAsync) {
      pool_.post([this, id, name, call_args = std::move(call_args)] {
        auto result = table_.call(name, call_args, *this);
        run_on_main([this, id, result = std::move(result)] {
          if (result.ok()) reply(id, true, *result);
          else reply(id, false, Json(result.error()));
        });
      });
      return;
    }
    if (table_.kind(name) == CommandKind::kInstant) {
      auto result = table_.call(name, std::move(call_args), *this);
      if (result.ok()) reply(id, true, *result);
      else reply(id, false, Json(result.error()));
      return;
    }
    // Unknown names too, so their messages come back in order with the rest.
    worker_.submit(name, std::move(call_args), [this, id](Result<Json> result) {
      if (result.ok()) reply(id, true, *result);
      else reply(id, false, Json(result.error()));
    });
    return;
  }
  if (cmd == "dialog_open" || cmd == "dialog_save") {
    // Leave the message callback before the dialog runs its own loop.
    run_on_main([this, id, cmd, args] {
      if (cmd == "dialog_open") {
        OpenDialogOptions options = open_options_from_json(args);
        reply(id, true, open_dialog_answer(run_open_dialog(window_, options), options.multiple));
      } else {
        auto path = run_save_dialog(window_, save_options_from_json(args));
        reply(id, true, path ? Json(*path) : Json(nullptr));
      }
    });
    return;
  }
  reply(id, false, Json("unknown shell call `" + cmd + "`"));
}

void Bridge::reply(const Json& id, bool ok, const Json& value) {
  evaluate("window.__KV_SHELL__&&window.__KV_SHELL__.__reply(" + dump_json(id) + "," + (ok ? "true" : "false") + "," +
           dump_json(value) + ");");
  if (exit_code_.load() >= 0) {
    // The program ends once the answer is on its way.
    run_on_main([] { gtk_main_quit(); });
  }
}

void Bridge::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void Bridge::send_drag_drop(const std::string& type, const std::vector<std::string>& paths) {
  Json payload = Json::object();
  payload["type"] = type;
  payload["paths"] = paths;
  evaluate("window.__KV_SHELL__&&window.__KV_SHELL__.__dragDrop(" + dump_json(payload) + ");");
}

std::optional<int> Bridge::exit_code() const {
  int code = exit_code_.load();
  if (code < 0) return std::nullopt;
  return code;
}

void Bridge::emit(const std::string& event, const Json& payload) {
  std::string script =
      "window.__KV_SHELL__&&window.__KV_SHELL__.__event(" + dump_json(Json(event)) + "," + dump_json(payload) + ");";
  if (on_main_thread()) {
    evaluate(script);
  } else {
    run_on_main([this, script = std::move(script)] { evaluate(script); });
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
