// JSON text written straight from values, byte for byte as dump_json writes the same values as a
// tree: no tree is built, so large answers cost one pass over their strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lintora::inline core {

// A JSON string with quotes. Control characters, quotes and backslashes are escaped as dump_json
// escapes them; invalid UTF-8 is replaced the same way.
void append_json_string(std::string& out, std::string_view text);
void append_json_uint(std::string& out, uint64_t value);
// The shortest text that reads back as the same double; non-finite values are null.
void append_json_double(std::string& out, double value);
inline void append_json_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

}  // namespace lintora::core
