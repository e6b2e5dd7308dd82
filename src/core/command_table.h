// The table of named page commands and its dispatch: name -> handler(args) -> Result<Json>.
// The window, the command-line runner and the tests all call the same table.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/decode.h"
#include "core/json.h"
#include "core/result.h"

namespace lintora::inline core {

// One filter of a native file dialog.
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct SaveDialogOptions {
  std::string default_path;
  std::vector<DialogFilter> filters;
};

// The running application as command bodies see it: events, dialogs, shared services.
// The shell and the runner provide their own; the defaults do nothing.
class AppContext {
 public:
  virtual ~AppContext() = default;
  // Pushes an event to the page.
  virtual void emit(const std::string& event, const Json& payload) {}
  // Shows a native save dialog; nullopt when cancelled. May be called from a worker thread.
  virtual std::optional<std::string> save_dialog(const SaveDialogOptions& options) { return std::nullopt; }
  // Ends the program with the exit code once the current call has been answered.
  virtual void request_exit(int code) {}
  // Long-lived services built by the set-up step, looked up by name (for example the HTTP client).
  virtual std::shared_ptr<void> service(const std::string& name) { return nullptr; }
};

// The named arguments of one call, decoded strictly on request.
class Args {
 public:
  Args(std::string command, Json object) : command_(std::move(command)), object_(std::move(object)) {}

  // A required argument: missing gives "command {} missing required key {}",
  // a bad value "invalid args `{}` for command `{}`: {}".
  template <class T>
  Result<T> get(const char* key) const {
    auto it = object_.find(key);
    if (it == object_.end()) return missing(key);
    auto r = Decode<T>::from(*it);
    if (!r.ok()) return invalid(key, r.error());
    return r;
  }

  // An optional argument: missing or null gives nullopt.
  template <class T>
  Result<std::optional<T>> get_optional(const char* key) const {
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return std::optional<T>{};
    auto r = Decode<T>::from(*it);
    if (!r.ok()) return invalid(key, r.error());
    return std::optional<T>(std::move(r).value());
  }

  const Json& raw() const { return object_; }
  const std::string& command() const { return command_; }

 private:
  Error missing(const char* key) const;
  Error invalid(const char* key, const std::string& text) const;

  std::string command_;
  Json object_;
};

using Handler = std::function<Result<Json>(const Args& args, AppContext& ctx)>;

// Synchronous commands run one at a time in the order the calls arrive (in the window: on one
// command worker); asynchronous ones (the online services) run on worker threads, several at once;
// instant ones are constant answers that touch nothing, given at once even while a long command runs.
enum class CommandKind { kSync, kAsync, kInstant };

class CommandTable {
 public:
  // Registers a command. A name registered twice is a programming error: the program stops at
  // once with "command {} is registered twice" rather than letting one body silently replace
  // the other.
  void add(std::string name, CommandKind kind, Handler handler);
  // Puts another body in place of a registered command (tests substitute commands this way).
  void replace(const std::string& name, CommandKind kind, Handler handler);

  bool contains(const std::string& name) const;
  std::optional<CommandKind> kind(const std::string& name) const;
  std::vector<std::string> names() const;

  // Runs one call. Unknown names, non-object arguments and anything thrown by a body
  // come back as messages; nothing escapes. Arguments passed as an rvalue are moved, not copied.
  Result<Json> call(const std::string& name, Json args, AppContext& ctx) const;

 private:
  struct Entry {
    CommandKind kind;
    Handler handler;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace lintora::inline core
