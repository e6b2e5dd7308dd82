// UTF-8 decoding of single characters (appending one is encoding/utf8_append.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/utf8_append.h"
#include "encoding/utf8_step.h"

namespace lintora::inline align {

// One decoded character and the number of bytes it took.
struct Utf8Char {
  char32_t code;
  size_t length;
};

// Decodes the character starting at byte `at` (< text.size()). A malformed byte decodes as
// U+FFFD and takes one byte, so walking a text always advances and always ends.
inline Utf8Char decode_utf8_at(std::string_view text, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char b0 = p[at];
  if (b0 < 0x80) return {b0, 1};
  const Utf8Step step = utf8_step(p, at, text.size());
  if (!step.ok) return {0xFFFD, 1};
  char32_t code = b0 & (step.length == 2 ? 0x1F : step.length == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < step.length; ++k) code = (code << 6) | (p[at + k] & 0x3F);
  return {code, step.length};
}

// Number of bytes of c in UTF-8.
inline size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace lintora::inline align
