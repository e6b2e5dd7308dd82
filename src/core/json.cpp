// Compact JSON output.
#include "core/json.h"

namespace lintora::inline core {

std::string dump_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Only brackets outside strings count, and a closer at depth zero is skipped so unbalanced text
// cannot wrap the counter; syntax is left to the parser. With max_depth 1, "[[1]]" fails at its
// second "[" (depth 2).
Status check_json_depth(std::string_view text, size_t max_depth) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skipping the escaped byte keeps \" from ending the string; a trailing backslash just
        // steps past the end.
        ++i;  // the escaped character, which may be a quote
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth)
        return fail("参数嵌套超过 " + std::to_string(max_depth) + " 层，已拒绝");
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return ok_status();
}

Result<Json> parse_json_text(std::string_view text) {
  if (auto depth = check_json_depth(text); !depth.ok()) return std::move(depth).take_error();
  // With no callback and exceptions off, bad syntax yields a discarded value instead of a throw.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail("参数不是有效的 JSON");
  return value;
}

}  // namespace lintora::inline core
