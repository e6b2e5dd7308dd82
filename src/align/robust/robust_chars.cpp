// Robust punctuation, width fold and the pinyin reading map built once per process.
#include "align/robust/robust_chars.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "align/tables/pinyin_table.h"
#include "align/tables/t2s_table.h"

namespace lintora::inline align {

namespace {

// Up to eight reading ids of one character, in the pinyin table's order; count says how many of
// the ids are in use.
struct ReadingSet {
  std::array<std::uint16_t, 8> ids{};
  std::uint8_t count = 0;
};

// by_char maps a character to its reading ids, and chars_of, indexed by reading id, lists the
// characters of that reading, so lookups run both ways.
struct PinyinMap {
  std::unordered_map<char32_t, ReadingSet> by_char;
  std::vector<std::vector<char32_t>> chars_of;
};

// Decodes well-formed UTF-8 from the generated table (the generator only writes valid text).
std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; for 中 (E4 B8 AD) len is 3, c starts at 0x4, becomes
    // 0x138, then 0x4E2D. The inner loop stops at the string's end, so a cut-off sequence never
    // reads past it.
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += len;
  }
  return out;
}

const PinyinMap& pinyin_map() {
  // A function-local static is constructed once, and safely when threads race for it.
  static const PinyinMap map = [] {
    PinyinMap m;
    m.chars_of.resize(kPinyinReadingCount);
    for (std::size_t r = 0; r < kPinyinReadingCount; ++r) {
      m.chars_of[r] = decode_utf8(kPinyinReadings[r].chars);
      for (char32_t c : m.chars_of[r]) {
        ReadingSet& set = m.by_char[c];
        // A character listed under more than eight readings keeps only its first eight and
        // silently drops the rest.
        if (set.count < set.ids.size()) set.ids[set.count++] = static_cast<std::uint16_t>(r);
      }
    }
    return m;
  }();
  return map;
}

// The simplified forms of the BMP's hanzi area, indexed from kT2sFirst; 0 for none.
constexpr char32_t kT2sFirst = 0x3400;
constexpr char32_t kT2sLast = 0xFFFF;

const std::vector<char32_t>& t2s_map() {
  static const std::vector<char32_t> map = [] {
    // One slot per code point from 0x3400 to 0xFFFF; pairs whose source lies outside that range
    // are ignored, so simplified_form returns those characters unchanged.
    std::vector<char32_t> m(kT2sLast - kT2sFirst + 1, 0);
    for (std::size_t k = 0; k < kT2sPairCount; ++k) {
      const T2sPair& p = kT2sPairs[k];
      if (p.from >= kT2sFirst && p.from <= kT2sLast) m[p.from - kT2sFirst] = p.to;
    }
    return m;
  }();
  return map;
}

}  // namespace

char32_t simplified_form(char32_t c) {
  if (c < kT2sFirst || c > kT2sLast) return c;
  const char32_t s = t2s_map()[c - kT2sFirst];
  // A stored 0 means no simplified form, so the character is its own form.
  return s == 0 ? c : s;
}

const char32_t* robust_key_table() {
  static const std::vector<char32_t> table = [] {
    std::vector<char32_t> t(0x10000);
    const std::vector<char32_t>& t2s = t2s_map();
    for (char32_t c = 0; c < 0x10000; ++c) {
      // Below the hanzi area, which holds 〇, and in the full-width ASCII block, the full
      // robust_key applies. Elsewhere the width fold and numeral rules change nothing, so the
      // simplified form alone gives the same key.
      if (c < kT2sFirst || (c >= 0xFF01 && c <= 0xFF5E)) {
        t[c] = robust_key(c);
      } else {
        const char32_t simple = t2s[c - kT2sFirst];  // the hanzi area: its simplified form alone
        t[c] = simple == 0 ? c : simple;
      }
    }
    return t;
  }();
  return table.data();
}

bool is_robust_punct_slow(char32_t c) {
  for (const CodeRange& r : kRobustPunctRanges)
    if (c >= r.lo && c <= r.hi) return true;
  return false;
}

std::size_t content_length(std::u32string_view t) {
  return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char32_t c) { return !is_robust_punct(c); }));
}

double robust_confidence(double cost, std::u32string_view t) {
  // With cost 2 over 4 content characters the result is 0.5. With no content the divisor is 1, so
  // it is 1 − cost and may go negative.
  return 1.0 - cost / static_cast<double>(std::max<std::size_t>(1, content_length(t)));
}

std::span<const std::uint16_t> pinyin_readings(char32_t c) {
  const PinyinMap& m = pinyin_map();
  auto it = m.by_char.find(c);
  if (it == m.by_char.end()) return {};
  // The span points into the process-wide static map, so it stays valid for the life of the
  // process.
  return {it->second.ids.data(), it->second.count};
}

std::span<const char32_t> pinyin_reading_chars(std::uint16_t r) {
  const PinyinMap& m = pinyin_map();
  if (r >= m.chars_of.size()) return {};
  return m.chars_of[r];
}

std::string_view pinyin_reading_text(std::uint16_t r) {
  return r < kPinyinReadingCount ? std::string_view(kPinyinReadings[r].reading) : std::string_view();
}

bool same_pinyin_reading(char32_t a, char32_t b) {
  // Identical characters count as equal, not as homophones; otherwise every id pair is compared,
  // at most 8×8.
  if (a == b) return false;
  auto ra = pinyin_readings(a);
  auto rb = pinyin_readings(b);
  for (std::uint16_t x : ra)
    for (std::uint16_t y : rb)
      if (x == y) return true;
  return false;
}

}  // namespace lintora::inline align
