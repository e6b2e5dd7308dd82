// Decoding of the page's dialog options and encoding of the answers.
#include "shell/dialog_options.h"

#include <algorithm>
#include <cctype>

namespace lintora::inline shell {

namespace {

// Gives the string under key, or an empty string when the key is missing or holds another JSON
// type. A number 5 gives "", so callers cannot tell an absent value from an empty one.
std::string text_of(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// True only for a JSON true; a missing key, false, or a non-boolean such as 1 or "yes" all give
// false.
bool flag_of(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Drops non-object filters and non-string extensions, and strips one leading dot, so ".TXT"
// becomes "TXT" and "." becomes empty and is skipped. A filter left with no extensions, such as
// {name: "All", extensions: ["."]}, is left out entirely.
std::vector<DialogFilter> filters_of(const Json& object) {
  std::vector<DialogFilter> filters;
  auto it = object.find("filters");
  if (it == object.end() || !it->is_array()) return filters;
  for (const auto& f : *it) {
    if (!f.is_object()) continue;
    DialogFilter filter;
    filter.name = text_of(f, "name");
    auto ext = f.find("extensions");
    if (ext != f.end() && ext->is_array()) {
      for (const auto& e : *ext) {
        if (!e.is_string()) continue;
        std::string s = e.get<std::string>();
        if (!s.empty() && s[0] == '.') s.erase(0, 1);
        if (!s.empty()) filter.extensions.push_back(s);
      }
    }
    if (!filter.extensions.empty()) filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

// A non-object gives the defaults of OpenDialogOptions. Otherwise each field is read leniently, so
// a wrongly typed field falls back to false, empty or no filters.
OpenDialogOptions open_options_from_json(const Json& options) {
  OpenDialogOptions out;
  if (!options.is_object()) return out;
  out.multiple = flag_of(options, "multiple");
  out.directory = flag_of(options, "directory");
  out.filters = filters_of(options);
  out.default_path = text_of(options, "defaultPath");
  out.title = text_of(options, "title");
  return out;
}

// Reads only defaultPath and filters; a title or multiple flag sent for a save dialog is ignored.
SaveDialogOptions save_options_from_json(const Json& options) {
  SaveDialogOptions out;
  if (!options.is_object()) return out;
  out.default_path = text_of(options, "defaultPath");
  out.filters = filters_of(options);
  return out;
}

// An empty selection answers null. With multiple set, the page gets an array of all paths;
// otherwise it gets only the first path as a string.
Json open_dialog_answer(const std::vector<std::string>& paths, bool multiple) {
  if (paths.empty()) return nullptr;
  if (multiple) return Json(paths);
  return Json(paths.front());
}

// Gives each extension in lower and upper case. "Txt" gives "*.txt" and "*.TXT", losing its own
// spelling, while "123" gives only "*.123" because both cases match. A lone "*" stays "*".
std::vector<std::string> filter_patterns(const DialogFilter& filter) {
  std::vector<std::string> patterns;
  for (const auto& ext : filter.extensions) {
    if (ext == "*") {
      patterns.push_back("*");
      continue;
    }
    std::string lower = ext, upper = ext;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    patterns.push_back("*." + lower);
    if (upper != lower) patterns.push_back("*." + upper);
  }
  return patterns;
}

}  // namespace lintora::inline shell
