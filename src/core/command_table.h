// The table of named page commands and its dispatch: name -> handler(args) -> Result<Json> or
// Result<Answer>.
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

  // A required string argument moved out of the arguments rather than copied (a script text may be
  // many megabytes); the key reads as an empty string afterwards.
  Result<std::string> take_string(const char* key) const;

  const Json& raw() const { return object_; }
  const std::string& command() const { return command_; }

 private:
  Error missing(const char* key) const;
  Error invalid(const char* key, const std::string& text) const;

  std::string command_;
  mutable Json object_;  // mutable only for take_string
};

// What a command answers: a JSON tree, ready JSON text, or records kept as they are until someone
// asks for them: the window and the runner ask for text, written straight from the records; native
// callers ask for the tree. Both forms are the same JSON, byte for byte once written.
class Answer {
 public:
  Answer(Json tree) : tree_(std::move(tree)) {}  // NOLINT: implicit, tree answers stay as they were

  // Ready JSON text, passed on as it stands.
  static Answer from_text(std::string json_text) {
    Answer a(nullptr);
    a.text_ = std::move(json_text);
    a.form_ = Form::kText;
    return a;
  }
  // Records with a write_json(std::string&, const T&) and a to_json(const T&) form.
  template <class T>
  static Answer from_records(T value) {
    Answer a(nullptr);
    a.records_ = std::make_shared<RecordsOf<T>>(std::move(value));
    a.form_ = Form::kRecords;
    return a;
  }

  // The JSON text, as dump_json would write the tree.
  std::string text() const;
  // The tree (built from the records, or parsed from ready text).
  Json tree() const;
  // Moves the tree out when the answer is one.
  Json take_tree() &&;

 private:
  struct Records {
    virtual ~Records() = default;
    virtual void write(std::string& out) const = 0;
    virtual Json tree() const = 0;
  };
  template <class T>
  struct RecordsOf final : Records {
    explicit RecordsOf(T v) : value(std::move(v)) {}
    void write(std::string& out) const override { write_json(out, value); }
    Json tree() const override { return to_json(value); }
    T value;
  };
  enum class Form { kTree, kText, kRecords };

  Form form_ = Form::kTree;
  Json tree_;
  std::string text_;
  std::shared_ptr<const Records> records_;
};

using Handler = std::function<Result<Json>(const Args& args, AppContext& ctx)>;
using AnswerHandler = std::function<Result<Answer>(const Args& args, AppContext& ctx)>;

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
  // The same for a body that answers with an Answer (text or records rather than a tree).
  void add_answer(std::string name, CommandKind kind, AnswerHandler handler);
  // Puts another body in place of a registered command (tests substitute commands this way).
  void replace(const std::string& name, CommandKind kind, Handler handler);

  bool contains(const std::string& name) const;
  std::optional<CommandKind> kind(const std::string& name) const;
  std::vector<std::string> names() const;

  // Runs one call. Unknown names, non-object arguments and anything thrown by a body
  // come back as messages; nothing escapes. Arguments passed as an rvalue are moved, not copied.
  Result<Json> call(const std::string& name, Json args, AppContext& ctx) const;
  // The same call answering with an Answer, so that text answers pass on without a tree:
  // `std::move(answer).value().text()` is what call's tree would dump to.
  Result<Answer> call_answer(const std::string& name, Json args, AppContext& ctx) const;

 private:
  struct Entry {
    CommandKind kind;
    AnswerHandler handler;
  };
  static AnswerHandler wrap(Handler handler);
  std::map<std::string, Entry> entries_;
};

}  // namespace lintora::inline core
