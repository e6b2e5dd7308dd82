// UTF-8 helpers for the file and report commands: validation, lossy conversion, White_Space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lintora {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool utf8_is_valid(std::string_view bytes);

// Well-formed UTF-8 with every maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The Unicode White_Space property (U+3000 and U+00A0 included, U+FEFF not).
bool is_white_space(uint32_t cp);

// Number of code points of valid UTF-8 text that are not White_Space.
uint64_t count_non_white_space(std::string_view text);

// Valid UTF-8 text without White_Space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace lintora
