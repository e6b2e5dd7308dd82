// The robust cost model and the packed reading table behind its table rows.
#include "align/robust/robust_costs.h"

#include "align/char_classes.h"

namespace lintora::inline align {

const std::uint64_t* packed_reading_table() {
  // Built once per process; a function-local static is safe when threads race for it.
  static const std::vector<std::uint64_t> table = [] {
    std::vector<std::uint64_t> t(kHanziLast - kHanziFirst + 1, 0);
    for (char32_t c = kHanziFirst; c <= kHanziLast; ++c) {
      std::uint64_t packed = 0;
      int shift = 0;
      // A traditional character reads as its simplified form, which the table holds.
      auto readings = pinyin_readings(c);
      if (readings.empty()) readings = pinyin_readings(simplified_form(c));
      for (std::uint16_t id : readings) {
        if (shift + 9 > 45) break;  // five fit; no character has more
        packed |= static_cast<std::uint64_t>(id + 1) << shift;
        shift += 9;
      }
      t[c - kHanziFirst] = packed;
    }
    return t;
  }();
  return table.data();
}

void RobustWindow::prepare(const char32_t* ch, std::size_t m) {
  skip.resize(m);
  info.resize(m);
  filter.resize(m);
  key.resize(m);
  packed = packed_reading_table();
  const char32_t* keys = robust_key_table();
  bool latin = false;
  for (std::size_t j = 0; j < m; ++j) {
    const std::uint64_t i = robust_char_info(ch[j], packed);
    info[j] = i;
    skip[j] = (i & kInfoPunct) ? 0.0 : 1.0;
    filter[j] = reading_filter(i);
    key[j] = robust_key(ch[j], keys);
    latin = latin || (key[j] >= U'a' && key[j] <= U'z');
  }
  if (latin) share_latin_word_skips(ch, m, skip.data());
}

void share_latin_word_skips(const char32_t* ch, std::size_t m, double* skip) {
  for (std::size_t j = 0; j < m;) {
    if (!is_latin_letter(ch[j])) {
      ++j;
      continue;
    }
    std::size_t end = j;
    while (end < m && is_latin_letter(ch[end])) ++end;
    const double share = kLatinWordSkip / static_cast<double>(end - j);
    for (; j < end; ++j) skip[j] = share;
  }
}

bool robust_homophone(char32_t a, char32_t b) {
  if (is_homophone(a, b) || same_pinyin_reading(a, b)) return true;
  // Traditional characters the table does not hold read as their simplified forms.
  const char32_t sa = pinyin_readings(a).empty() ? simplified_form(a) : a;
  const char32_t sb = pinyin_readings(b).empty() ? simplified_form(b) : b;
  return (sa != a || sb != b) && same_pinyin_reading(sa, sb);
}

double robust_pair_cost(char32_t a, char32_t b) {
  return RobustRow(a, homophone_group(a), shape_group(a)).pair(b, homophone_group(b), shape_group(b));
}

}  // namespace lintora::inline align
