// Unicode character properties shared by the text subsystems (reading, alignment, reports).
#pragma once

namespace lintora::inline encoding {

// The Unicode White_Space property (U+3000 and U+00A0 included, U+FEFF not).
constexpr bool is_white_space(char32_t c) {
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace lintora::inline encoding
