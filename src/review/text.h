// Character classes and UTF-8 walking for the review rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lintora::inline review {

// Punctuation (the Unicode P categories of the scripts subtitles use, plus the tildes) or white space.
bool is_punct_or_space(char32_t c);
// A text that is empty or holds punctuation and white space only.
bool is_punct_only(std::string_view s);
// Code points of a text, and the next one at *i (advancing *i).
char32_t next_char(std::string_view s, size_t* i);
// Byte length of the line break at `at` ("\r\n", "\n", "\r", or the ASS "\N" and "\n"), 0 when none.
size_t break_length_at(std::string_view s, size_t at);
// The text without CR and LF (a correction never brings a line break of its own).
std::string without_line_ends(std::string_view s);

}  // namespace lintora::inline review
