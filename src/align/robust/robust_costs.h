// Step costs of the robust locating mode: punctuation-neutral, width-folded, with pinyin homophones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "align/robust/robust_chars.h"

namespace lintora::inline align {

// Homophones in the robust sense: the plain homophone groups, or a shared reading in the pinyin table
// (a traditional character it does not hold reads as its simplified form).
bool robust_homophone(char32_t a, char32_t b);

// The substitution cost: 0 equal, 0 both robust punctuation, 0 the same robust key (width twins,
// traditional and simplified forms), 0.4 homophones, 0.6 similar shapes, 1.0 otherwise.
double robust_pair_cost(char32_t a, char32_t b);

// The cost of leaving out one character on either side: 0 for robust punctuation, else 1.
inline double robust_skip_cost(char32_t c) { return is_robust_punct(c) ? 0.0 : 1.0; }

// A Latin letter (ASCII or full-width, either case).
inline bool is_latin_letter(char32_t c) {
  c = width_fold(c);
  return c >= U'a' && c <= U'z';
}

// What leaving out a whole word of Latin letters of the script costs: a Mandarin recogniser writes
// such a word as characters of its sound or drops it, so the word counts as one difference, and a
// little less than one character so that a run keeps the word rather than lose a character beside it.
inline constexpr double kLatinWordSkip = 0.8;

// Overwrites skip[j] of every Latin letter among ch[0..m) with its share of kLatinWordSkip: a
// letter of a word of L letters costs kLatinWordSkip / L.
void share_latin_word_skips(const char32_t* ch, std::size_t m, double* skip);

// The packed reading ids of every character of the hanzi block (nine bits each, id + 1, low first,
// 0 ends), built once per process; every hanzi of the pinyin table lies in this block.
inline constexpr char32_t kHanziFirst = 0x4E00;
inline constexpr char32_t kHanziLast = 0x9FFF;
const std::uint64_t* packed_reading_table();

inline constexpr std::uint64_t kInfoPunct = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kInfoReadings = (std::uint64_t{1} << 45) - 1;

// What a table cell needs to know of a character: its packed reading ids and, in bit 63, whether it
// is robust punctuation. packed is packed_reading_table().
inline std::uint64_t robust_char_info(char32_t c, const std::uint64_t* packed) {
  if (c >= kHanziFirst && c <= kHanziLast) return packed[c - kHanziFirst];
  return is_robust_punct(c) ? kInfoPunct : 0;
}
inline std::uint64_t robust_char_info(char32_t c) { return robust_char_info(c, packed_reading_table()); }

// A 64-bit filter of the reading ids in info: disjoint filters mean no shared reading.
inline std::uint64_t reading_filter(std::uint64_t info) {
  std::uint64_t f = 0;
  for (std::uint64_t p = info & kInfoReadings; p != 0; p >>= 9) f |= std::uint64_t{1} << ((p & 0x1FF) & 63);
  return f;
}

// The per-character facts of one window, computed once per table instead of once per cell.
struct RobustWindow {
  const std::uint64_t* packed = nullptr;  // packed_reading_table()
  std::vector<double> skip;           // cost of leaving out character j
  std::vector<char32_t> key;          // robust_key
  std::vector<std::uint64_t> info;    // robust_char_info
  std::vector<std::uint64_t> filter;  // reading_filter of info

  void prepare(const char32_t* ch, std::size_t m);
};

// Substitution costs of one subtitle character a against any source character, for a table row.
// hb and sb are the plain homophone and shape group numbers of b (0 for none).
struct RobustRow {
  char32_t a = 0;
  char32_t key = 0;    // robust_key(a)
  bool punct = false;  // a is robust punctuation
  std::uint8_t hg = 0, sg = 0;
  double del = 1.0;    // cost of leaving a out
  std::uint64_t readings = 0;  // a's packed reading ids
  std::uint64_t filter = 0;    // reading_filter of a

  RobustRow(char32_t a, std::uint8_t homophone_group, std::uint8_t shape_group,
            const std::uint64_t* packed = packed_reading_table())
      : a(a), key(robust_key(a, robust_key_table())), punct(is_robust_punct(a)), hg(homophone_group), sg(shape_group) {
    del = punct ? 0.0 : 1.0;
    readings = robust_char_info(a, packed) & kInfoReadings;
    filter = reading_filter(readings);
  }

  // a shares a reading with the packed ids of info_b.
  bool shares_reading(std::uint64_t info_b) const {
    for (std::uint64_t p = info_b & kInfoReadings; p != 0; p >>= 9)
      for (std::uint64_t q = readings; q != 0; q >>= 9)
        if ((p & 0x1FF) == (q & 0x1FF)) return true;
    return false;
  }

  // kGeneral: a may be punctuation; kGroups: a stands in a plain group. A row whose flags are off
  // may skip those tests, as their answers are known. key_b is robust_key(b).
  template <bool kGeneral = true, bool kGroups = true>
  double pair(char32_t b, std::uint8_t hb, std::uint8_t sb, std::uint64_t info_b, std::uint64_t filter_b,
              char32_t key_b) const {
    (void)b;  // equal characters have equal keys, so one test serves for both
    if (key_b == key) return 0.0;
    if constexpr (kGeneral) {
      if (punct && (info_b & kInfoPunct)) return 0.0;
    }
    if constexpr (kGroups) {
      if (hg != 0 && hb == hg) return 0.4;
    }
    if ((filter & filter_b) && shares_reading(info_b)) return 0.4;
    if constexpr (kGroups) {
      if (sg != 0 && sb == sg) return 0.6;
    }
    return 1.0;
  }

  double pair(char32_t b, std::uint8_t hb, std::uint8_t sb) const {
    const std::uint64_t info = robust_char_info(b);
    return pair(b, hb, sb, info, reading_filter(info), robust_key(b));
  }
};

}  // namespace lintora::inline align
