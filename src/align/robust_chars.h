// Character classes of the robust locating mode: robust punctuation, width fold, pinyin readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lintora {

// Robust punctuation: the plain punctuation set widened by the typographic and full-width mark ranges.
bool is_robust_punct_slow(char32_t c);
inline bool is_robust_punct(char32_t c) {
  // Hanzi and most letters fall between the two blocks of marks; this test runs once per table cell.
  if (c >= 0x3100 && c < 0xFF01) return false;
  if (c >= U'0' && c <= U'9') return false;
  return is_robust_punct_slow(c);
}

// Width fold: a full-width ASCII form becomes its ASCII character, then ASCII capitals become small.
char32_t width_fold(char32_t c);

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

}  // namespace lintora
