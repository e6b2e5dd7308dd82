// Character classes of the robust locating mode: robust punctuation, width fold, pinyin readings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lintora::inline align {

// The robust punctuation ranges (inclusive): the plain punctuation set widened by the typographic and
// full-width marks. All lie in the Basic Multilingual Plane.
struct CodeRange {
  char32_t lo, hi;
};
inline constexpr std::array<CodeRange, 20> kRobustPunctRanges{{
    {0x0021, 0x002F}, {0x003A, 0x0040}, {0x005B, 0x0060}, {0x007B, 0x007E}, {0x00A1, 0x00A1},
    {0x00A7, 0x00A7}, {0x00AB, 0x00AB}, {0x00B6, 0x00B7}, {0x00BB, 0x00BB}, {0x00BF, 0x00BF},
    {0x2010, 0x2027}, {0x2030, 0x205E}, {0x3000, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301F},
    {0x30FB, 0x30FB}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65},
}};

// The same set as a bit map of the BMP, because the test runs once per table cell.
inline constexpr std::array<std::uint64_t, 1024> kRobustPunctBits = [] {
  std::array<std::uint64_t, 1024> bits{};
  for (const CodeRange& r : kRobustPunctRanges)
    for (char32_t c = r.lo; c <= r.hi; ++c) bits[c >> 6] |= std::uint64_t{1} << (c & 63);
  return bits;
}();

// Robust punctuation, by scanning the ranges (the reference the bit map is checked against).
bool is_robust_punct_slow(char32_t c);

// Robust punctuation.
inline bool is_robust_punct(char32_t c) { return c < 0x10000 && ((kRobustPunctBits[c >> 6] >> (c & 63)) & 1) != 0; }

// Width fold: a full-width ASCII form becomes its ASCII character, then ASCII capitals become small.
inline char32_t width_fold(char32_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
  if (c >= U'A' && c <= U'Z') c += 0x20;
  return c;
}

// The simplified form of a traditional or variant hanzi (OpenCC's tables); every other character unchanged.
char32_t simplified_form(char32_t c);

// The key two characters are compared by in robust mode: the width fold, then the simplified form;
// a digit and the Chinese numeral of its value (〇 and 零 for 0) share a key.
inline char32_t robust_key(char32_t c) {
  static constexpr char32_t kNumerals[10] = {U'零', U'一', U'二', U'三', U'四', U'五', U'六', U'七', U'八', U'九'};
  c = width_fold(c);
  if (c >= U'0' && c <= U'9') return kNumerals[c - U'0'];
  if (c == U'〇') return U'零';
  return simplified_form(c);
}

// robust_key of every character of the Basic Multilingual Plane, built once per process, for loops
// that key many characters (a character above it is its own key).
const char32_t* robust_key_table();
inline char32_t robust_key(char32_t c, const char32_t* table) { return c < 0x10000 ? table[c] : c; }

// The number of characters of t that are not robust punctuation.
std::size_t content_length(std::u32string_view t);

// 1 − cost / max(1, content_length(t)); not clamped.
double robust_confidence(double cost, std::u32string_view t);

// The reading ids of c in the pinyin table (empty for a character the table does not hold).
std::span<const std::uint16_t> pinyin_readings(char32_t c);

// The characters that have reading id r.
std::span<const char32_t> pinyin_reading_chars(std::uint16_t r);

// The toneless text of reading id r ("" when out of range).
std::string_view pinyin_reading_text(std::uint16_t r);

// a ≠ b and the two characters share a reading in the pinyin table.
bool same_pinyin_reading(char32_t a, char32_t b);

}  // namespace lintora::inline align
