// Normalised text for matching: white space dropped, punctuation and capitals folded,
// with every kept character's written form and byte offset. Attached characters (combining marks,
// emoji modifiers and sequences) are not characters of their own: they ride on the one before.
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

// A character that attaches to the one before it and travels with it in alignment: a combining mark
// (variation selectors included), the zero-width joiner, an emoji modifier, a tag character.
bool is_attaching(char32_t c);

// One step of a walk over a text by matching units. A unit that counts is a character with all
// that is attached to it (for emoji joined by U+200D, the whole sequence; a pair of regional
// indicators, one flag); white space, and an attaching character with nothing before it, do not count.
struct TextUnit {
  char32_t code;  // the first character
  size_t length;  // bytes, attachments included
  bool counts;
};
TextUnit text_unit_at(std::string_view text, size_t at);

// The written bytes of character i of t, with what is attached to it.
std::string_view unit_text(const NormalizedText& t, size_t i);

// Offset of character i in t's text; the byte length of the text when i is at or past the end.
size_t byte_offset_at(const NormalizedText& t, size_t i);

// The characters of a text as UTF-8 strings of one character each (for tests and diagnostics).
std::string utf8_of(char32_t c);

}  // namespace lintora::inline align
