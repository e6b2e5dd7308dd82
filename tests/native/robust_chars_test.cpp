// Robust punctuation, the width fold and the pinyin reading table.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "align/tables/pinyin_table.h"
#include "align/robust/robust_chars.h"
#include "align/robust/robust_costs.h"

namespace lintora {
namespace {

// First in this program on purpose: the reading maps are built on first use, here by racing threads.
TEST(PinyinTable, ConcurrentFirstUseSeesCompleteMaps) {
  // Each of the 8 threads counts into its own slot of seen, so the threads never write the same
  // element; a thread counts a hanzi only when both its readings and its robust_char_info are
  // non-empty.
  std::vector<std::size_t> seen(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    // k is captured by value, so each thread keeps its own index while seen is shared by
    // reference.
    threads.emplace_back([&seen, k] {
      for (char32_t c = kHanziFirst; c <= kHanziLast; ++c)
        if (!pinyin_readings(c).empty() && robust_char_info(c) != 0) ++seen[k];
    });
  }
  // All threads are joined before seen is read, so every count is final when it is checked.
  for (auto& t : threads) t.join();
  // Each thread must count all 6763 characters; a thread that saw a partly built map would count
  // fewer.
  for (std::size_t count : seen) EXPECT_EQ(count, 6763u);
}

TEST(RobustPunct, SetMembers) {
  std::size_t count = 0;
  // Scans every code point from 0 to 0x10FFFF, so the total of 176 also bounds members outside the
  // cases below.
  for (char32_t c = 0; c < 0x110000; ++c)
    if (is_robust_punct(c)) ++count;
  EXPECT_EQ(count, 176u);
  struct Case {
    char32_t c;
    bool rp;
  };
  // Several cases sit on a boundary, such as 0x205E in and 0x205F out, or 0xFF65 in and 0xFF66
  // out.
  const Case cases[] = {
      {U',', true},   {U'.', true},   {U'~', true},   {U'`', true},   {U'a', false},  {U'0', false},
      {U' ', false},  {0x00B7, true}, {0x00B0, false},  // ° is text
      {0x2013, true}, {0x203B, true}, {0x205E, true}, {0x205F, false}, {0x22EF, false},  // ⋯ is text
      {0x3000, true}, {0x300C, true}, {0x3012, false}, {0x301C, true}, {0x30FB, true},
      {0xFF01, true}, {0xFF10, false}, {0xFF21, false}, {0xFF3F, true}, {0xFF5E, true}, {0xFF65, true},
      {0xFF66, false}, {U'好', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(is_robust_punct(c.c), c.rp);
  }
}

TEST(RobustWidthFold, FullWidthFormsMeetTheirAsciiForms) {
  struct Case {
    char32_t in, out;
  };
  // The fold also lowers case, so full-width Ａ, full-width ａ and ASCII Z all end as small letters.
  const Case cases[] = {
      {U'１', U'1'}, {U'Ａ', U'a'}, {U'ａ', U'a'}, {U'Z', U'z'}, {U'～', U'~'}, {U'！', U'!'},
      {U'｡', U'｡'},  // U+FF61 is past the full-width ASCII block
      {U'好', U'好'}, {U'é', U'é'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.in));
    EXPECT_EQ(width_fold(c.in), c.out);
  }
}

TEST(RobustKey, TableAgreesWithTheKeyOfEveryCharacter) {
  const char32_t* table = robust_key_table();
  std::size_t differ = 0;
  // Compares the table path with the direct computation for every code point below 0x10000.
  for (char32_t c = 0; c < 0x10000; ++c) differ += robust_key(c, table) != robust_key(c) ? 1 : 0;
  EXPECT_EQ(differ, 0u);
  struct Case {
    char32_t c, key;
  };
  // Keys fold width and case, map digits and 〇 to numerals and traditional forms to simplified
  // ones, and leave 0x20000 unchanged on both paths.
  const Case cases[] = {{U'Ａ', U'a'}, {U'Q', U'q'}, {U'５', U'五'}, {U'7', U'七'}, {U'〇', U'零'},
                        {U'這', U'这'}, {U'鵝', U'鹅'}, {U'。', U'。'}, {0x20000, 0x20000}};
  for (const Case& k : cases) {
    EXPECT_EQ(robust_key(k.c, table), k.key) << static_cast<std::uint32_t>(k.c);
    EXPECT_EQ(robust_key(k.c), k.key) << static_cast<std::uint32_t>(k.c);
  }
}

TEST(RobustConfidence, CountsOnlyContentCharacters) {
  // Only the two punctuation marks are left out: 6 characters, 4 of them content.
  EXPECT_EQ(content_length(U"今天,很好."), 4u);
  // The confidence is 1 − cost / content, here 1 − 1/4 = 0.75.
  EXPECT_DOUBLE_EQ(robust_confidence(1.0, U"今天,很好."), 0.75);
  EXPECT_DOUBLE_EQ(robust_confidence(0.0, U",."), 1.0);  // no content: divides by 1
  // An empty text divides by 1 as well, 1 − 2/1 = −1, so the result is not clamped at zero.
  EXPECT_DOUBLE_EQ(robust_confidence(2.0, U""), -1.0);
}

TEST(PinyinTable, Figures) {
  EXPECT_EQ(kPinyinReadingCount, 410u);
  std::unordered_set<char32_t> chars;
  std::size_t multi = 0;
  // The set keeps each character once, even when it is listed under several readings.
  for (std::uint16_t r = 0; r < kPinyinReadingCount; ++r)
    for (char32_t c : pinyin_reading_chars(r)) chars.insert(c);
  for (char32_t c : chars)
    if (pinyin_readings(c).size() > 1) ++multi;
  EXPECT_EQ(chars.size(), 6763u);
  // Characters with more than one reading are counted once each, from the deduplicated set.
  EXPECT_EQ(multi, 699u);
}

TEST(PinyinTable, SameReading) {
  struct Case {
    const char* name;
    char32_t a, b;
    bool same;
  };
  const Case cases[] = {
      {"yin", U'音', U'因', true},
      {"heteronym hang/xing", U'行', U'航', true},
      {"heteronym xing/hang", U'行', U'星', true},
      {"lü keeps ü", U'绿', U'律', true},
      {"different", U'音', U'乐', false},  // 乐 reads le and yue, but not yin
      {"itself", U'音', U'音', false},
      {"outside the table", U'a', U'a', false},
      {"traditional form is not in the table", U'員', U'元', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(same_pinyin_reading(c.a, c.b), c.same);
  }
  bool has_lv = false;
  // The reading text keeps ü as the letter ü.
  for (std::uint16_t x : pinyin_readings(U'绿')) has_lv |= pinyin_reading_text(x) == "lü";
  EXPECT_TRUE(has_lv);
}

}  // namespace
}  // namespace lintora
