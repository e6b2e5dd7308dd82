// The scan only tracks strings (with their escapes) and nesting; element texts are copied as they
// stand, so every byte of every element reaches the page unchanged.
#include "shell/answer_slices.h"

namespace lintora::inline shell {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<std::vector<std::string>> slice_json_array(std::string_view text, size_t max_bytes) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i == text.size() || text[i] != '[') return std::nullopt;
  ++i;

  std::vector<std::string> slices;
  // The current slice covers the elements from first to last (commas between them included).
  size_t first = std::string_view::npos, last = 0;
  const auto flush = [&] {
    if (first == std::string_view::npos) return;
    std::string s;
    s.reserve(last - first + 2);
    s += '[';
    s.append(text.substr(first, last - first));
    s += ']';
    slices.push_back(std::move(s));
    first = std::string_view::npos;
  };
  const auto take = [&](size_t begin, size_t end) {
    if (first != std::string_view::npos && end - first + 2 > max_bytes) flush();
    if (first == std::string_view::npos) first = begin;
    last = end;
  };

  std::string open = "[";  // the brackets open at this point
  size_t element = std::string_view::npos;  // start of the element being read
  bool expect_element = true;               // after "[" or ","
  bool in_string = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character, whatever it is
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (is_space(c)) continue;
    if (open.size() == 1 && element == std::string_view::npos) {
      if (c == ']' && expect_element && slices.empty() && first == std::string_view::npos) {
        // "[]": the empty list
        open.clear();
        break;
      }
      if (!expect_element || c == ',' || c == ']') return std::nullopt;
      element = i;
      expect_element = false;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      open += c;
    } else if (c == ']' || c == '}') {
      if (open.back() != (c == ']' ? '[' : '{')) return std::nullopt;
      open.pop_back();
      if (open.empty()) {
        take(element, text.find_last_not_of(" \t\n\r", i - 1) + 1);
        break;
      }
    } else if (c == ',' && open.size() == 1) {
      take(element, text.find_last_not_of(" \t\n\r", i - 1) + 1);
      element = std::string_view::npos;
      expect_element = true;
    }
  }
  if (!open.empty() || in_string) return std::nullopt;
  for (++i; i < text.size(); ++i) {
    if (!is_space(text[i])) return std::nullopt;
  }
  if (first == std::string_view::npos && slices.empty()) return std::vector<std::string>{"[]"};
  flush();
  return slices;
}

}  // namespace lintora::inline shell
