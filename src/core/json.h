// JSON type used across the program: keys keep the order in which they were written.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lintora {

using Json = nlohmann::ordered_json;

// Compact JSON text; invalid UTF-8 inside strings is replaced, never thrown on.
std::string dump_json(const Json& value);

}  // namespace lintora
