// Normalised text for matching: white space dropped, punctuation and capitals folded,
// with every kept character's written form and byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lintora::inline align {

struct NormalizedText {
  std::vector<char32_t> folded;  // the characters matching works on
  std::vector<char32_t> raw;     // the same characters as written
  std::vector<size_t> offsets;   // UTF-8 byte offset of each character in `text`, strictly increasing
  std::string text;              // the whole input
};

// Normalises one text. With skip_markup markup is dropped like white space, so it never costs
// anything and never becomes a difference.
NormalizedText normalize_text(std::string_view text, bool skip_markup = false);

// Offset of character i in t's text; the byte length of the text when i is at or past the end.
size_t byte_offset_at(const NormalizedText& t, size_t i);

// The characters of a text as UTF-8 strings of one character each (for tests and diagnostics).
std::string utf8_of(char32_t c);

}  // namespace lintora::inline align
