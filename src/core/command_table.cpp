// Dispatch of page commands: the one exception fence of the native side.
#include "core/command_table.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace lintora::inline core {

Error Args::missing(const char* key) const { return fail("command " + command_ + " missing required key " + key); }

Error Args::invalid(const char* key, const std::string& text) const {
  return fail(std::string("invalid args `") + key + "` for command `" + command_ + "`: " + text);
}

Result<std::string> Args::take_string(const char* key) const {
  auto it = object_.find(key);
  if (it == object_.end()) return missing(key);
  // A non-string value goes through Decode<std::string> only to get the standard "invalid type: …,
  // expected a string" text for the invalid-args message.
  if (!it->is_string()) {
    auto r = Decode<std::string>::from(*it);
    if (!r.ok()) return invalid(key, r.error());
    return r;
  }
  // The string is moved out of the stored JSON, and clear() then gives the moved-from value a
  // definite empty state, so a later read of the key sees "".
  std::string out = std::move(it->get_ref<std::string&>());
  it->get_ref<std::string&>().clear();
  return out;
}

std::string Answer::text() const {
  switch (form_) {
    case Form::kText:
      return text_;
    case Form::kRecords: {
      std::string out;
      // Records are written straight to text without building a tree first.
      records_->write(out);
      return out;
    }
    default:
      return dump_json(tree_);
  }
}

Json Answer::tree() const {
  switch (form_) {
    case Form::kText:
      // Ready text is parsed anew on every call; text that is not JSON makes Json::parse throw,
      // which call catches.
      return Json::parse(text_);
    case Form::kRecords:
      return records_->tree();
    default:
      return tree_;
  }
}

Json Answer::take_tree() && {
  // Only a tree answer can be moved out; text and records build a fresh tree.
  if (form_ == Form::kTree) return std::move(tree_);
  return tree();
}

AnswerHandler CommandTable::wrap(Handler handler) {
  return [handler = std::move(handler)](const Args& args, AppContext& ctx) -> Result<Answer> {
    Result<Json> r = handler(args, ctx);
    // A failing handler's error passes through unchanged; a value becomes a tree-form Answer.
    if (!r.ok()) return std::move(r).take_error();
    return Answer(std::move(r).value());
  };
}

void CommandTable::add(std::string name, CommandKind kind, Handler handler) {
  add_answer(std::move(name), kind, wrap(std::move(handler)));
}

void CommandTable::add_answer(std::string name, CommandKind kind, AnswerHandler handler) {
  // try_emplace leaves an existing entry untouched, so the first registration of a name is never
  // overwritten before the abort.
  auto [it, added] = entries_.try_emplace(std::move(name), Entry{kind, std::move(handler)});
  if (!added) {
    // Registration runs once at start-up, so this stops every build that has the mistake.
    std::fprintf(stderr, "command %s is registered twice\n", it->first.c_str());
    std::abort();
  }
}

void CommandTable::replace(const std::string& name, CommandKind kind, Handler handler) {
  // insert_or_assign also adds a name that was never registered, so replace works on new names
  // too.
  entries_.insert_or_assign(name, Entry{kind, wrap(std::move(handler))});
}

bool CommandTable::contains(const std::string& name) const { return entries_.count(name) != 0; }

std::optional<CommandKind> CommandTable::kind(const std::string& name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second.kind;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  // entries_ is a std::map, so the names come back in sorted order.
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

Result<Json> CommandTable::call(const std::string& name, Json args, AppContext& ctx) const {
  Result<Answer> answer = call_answer(name, std::move(args), ctx);
  if (!answer.ok()) return std::move(answer).take_error();
  // take_tree runs outside call_answer's fence and may throw while parsing text or converting
  // records, so it gets its own catch.
  try {
    return std::move(answer).value().take_tree();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Result<Answer> CommandTable::call_answer(const std::string& name, Json args, AppContext& ctx) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return fail("command " + name + " not found");
  // A null argument value counts as an empty map, so a command with only optional keys can be
  // called with no arguments.
  Json object = args.is_null() ? Json::object() : std::move(args);
  if (!object.is_object()) {
    return fail("invalid args for command `" + name + "`: " + invalid_type(object, "a map").message);
  }
  try {
    return it->second.handler(Args(name, std::move(object)), ctx);
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("command " + name + " failed");
  }
}

}  // namespace lintora::inline core
