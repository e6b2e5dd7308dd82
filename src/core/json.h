// JSON type used across the program: keys keep the order in which they were written.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lintora::inline core {

using Json = nlohmann::ordered_json;

// Compact JSON text; invalid UTF-8 inside strings is replaced, never thrown on.
std::string dump_json(const Json& value);

// How deep argument texts may nest arrays and objects.
inline constexpr size_t kMaxJsonDepth = 256;

// Refuses a JSON text nesting arrays and objects deeper than max_depth, scanning the text (strings
// skipped) before any parser sees it: deep nesting would exhaust the stack of recursive code.
Status check_json_depth(std::string_view text, size_t max_depth = kMaxJsonDepth);

// Parses an argument text after check_json_depth; fails with the depth or syntax message.
Result<Json> parse_json_text(std::string_view text);

}  // namespace lintora::inline core
