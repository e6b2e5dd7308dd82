// UTF-8 helpers for the file and report commands: counting and trimming White_Space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/unicode_props.h"

namespace lintora::inline encoding {

// Number of code points of valid UTF-8 text that are not White_Space.
uint64_t count_non_white_space(std::string_view text);

// Valid UTF-8 text without White_Space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace lintora::inline encoding
