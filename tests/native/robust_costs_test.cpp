// The robust cost model: rule order, punctuation neutrality, width twins, pinyin homophones.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "align/char_classes.h"
#include "align/robust/robust_costs.h"

namespace lintora {
namespace {

// Each pair is checked in both orders, so the cost must be symmetric.
TEST(RobustCosts, Pairs) {
  struct Case {
    const char* name;
    char32_t a, b;
    double cost;
    bool homophone;
  };
  // Rules apply in order: equal, both robust punctuation, or the same robust key costs 0; a
  // homophone costs 0.4 and wins over a look-alike at 0.6; anything else costs 1.
  const Case cases[] = {
      {"equal", U'好', U'好', 0.0, false},
      {"comma against full stop", U',', U'.', 0.0, false},
      {"corner bracket against quote", U'「', U'"', 0.0, false},
      {"full-width digit", U'１', U'1', 0.0, false},
      {"full-width capital against small", U'Ａ', U'a', 0.0, false},
      {"full-width small against small", U'ｚ', U'z', 0.0, false},
      {"digit against letter", U'1', U'l', 1.0, false},
      {"punctuation against text", U',', U'好', 1.0, false},
      {"ellipsis-like text is not punctuation", U'⋯', U'.', 1.0, false},
      {"plain homophone group", U'在', U'再', 0.4, true},
      {"same reading outside the groups", U'银', U'音', 0.4, true},
      {"heteronym shares one reading", U'长', U'常', 0.4, true},  // 长 reads chang and zhang
      {"像 and 象 share xiang", U'像', U'象', 0.4, true},
      {"shape only", U'己', U'巳', 0.6, false},
      {"homophone wins over shape", U'已', U'以', 0.4, true},
      {"unrelated", U'天', U'猫', 1.0, false},
      {"traditional and simplified forms", U'裏', U'里', 0.0, false},
      {"traditional and simplified, another character", U'齊', U'齐', 0.0, false},
      {"Taiwan variant and simplified form", U'為', U'为', 0.0, false},
      {"two traditional homophones", U'聞', U'穩', 0.4, true},  // wen
      {"traditional against a simplified homophone", U'詩', U'石', 0.4, true},  // shi
      {"traditional, unrelated", U'聞', U'貓', 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(robust_pair_cost(c.a, c.b), c.cost);
    EXPECT_DOUBLE_EQ(robust_pair_cost(c.b, c.a), c.cost);
    EXPECT_EQ(robust_homophone(c.a, c.b), c.homophone);
  }
  // Leaving out robust punctuation, the ellipsis included, is free; leaving out a hanzi or a digit
  // costs a full 1.
  EXPECT_DOUBLE_EQ(robust_skip_cost(U'，'), 0.0);
  EXPECT_DOUBLE_EQ(robust_skip_cost(U'…'), 0.0);
  EXPECT_DOUBLE_EQ(robust_skip_cost(U'好'), 1.0);
  EXPECT_DOUBLE_EQ(robust_skip_cost(U'1'), 1.0);
}

TEST(RobustCosts, LatinWordOfTheScriptCostsOneDifferenceWhenLeftOut) {
  struct Case {
    const char32_t* window;
    std::vector<double> skip;
  };
  // A run of n Latin letters costs w / n per letter, so leaving out the whole word costs w once.
  const double w = kLatinWordSkip;
  // ZOL has 3 letters, so each costs w/3, and Odessa's 6 letters cost w/6 each; 和 splits ＡＭＤ from
  // AMD into two words, and the digit 3 leaves G a word of one letter.
  const Case cases[] = {
      {U"今天ZOL就来", {1, 1, w / 3, w / 3, w / 3, 1, 1}},
      {U"萨Odessa的", {1, w / 6, w / 6, w / 6, w / 6, w / 6, w / 6, 1}},
      {U"E、情人", {w, 0, 1, 1}},                        // one letter is a word too; the mark costs nothing
      {U"ＡＭＤ和AMD", {w / 3, w / 3, w / 3, 1, w / 3, w / 3, w / 3}},  // full-width letters as well
      {U"3G网络", {1, w, 1, 1}},                          // a digit is not a letter
  };
  for (const Case& c : cases) {
    std::u32string window(c.window);
    SCOPED_TRACE(testing::PrintToString(window.size()));
    RobustWindow win;
    win.prepare(window.data(), window.size());
    // prepare must give exactly one skip cost per window character.
    ASSERT_EQ(win.skip.size(), c.skip.size());
    double word = 0;
    for (std::size_t j = 0; j < c.skip.size(); ++j) {
      EXPECT_DOUBLE_EQ(win.skip[j], c.skip[j]) << j;
      if (is_latin_letter(window[j])) word += win.skip[j];
    }
    // The letters together must cost no more than leaving them out one by one at 1 each; the 1e-9
    // makes the check less-or-equal.
    EXPECT_LT(word, static_cast<double>(std::count_if(window.begin(), window.end(), is_latin_letter)) + 1e-9);
  }
}

TEST(RobustCosts, PlainPunctuationIsRobustPunctuation) {
  // Covers every code point below 0x10000: anything is_punct accepts must also be robust
  // punctuation.
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (is_punct(c) && !is_robust_punct(c)) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    // the quick test in front of the range scan must not change any answer
    if (is_robust_punct(c) != is_robust_punct_slow(c)) ADD_FAILURE() << "quick test at U+" << std::hex << static_cast<unsigned>(c);
  }
}

// The table row takes shortcuts (bit sets, packed readings); it must agree with the rules as written.
TEST(RobustCosts, RowAgreesWithTheRules) {
  // A reference model of the cost rules in order, built from the slow set test and the plain
  // lookups instead of the row's bit sets.
  auto rules = [](char32_t a, char32_t b) {
    if (a == b) return 0.0;
    if (is_robust_punct_slow(a) && is_robust_punct_slow(b)) return 0.0;
    if (robust_key(a) == robust_key(b)) return 0.0;  // width twins, traditional and simplified forms
    // a traditional character outside the table reads as its simplified form
    auto reads_as = [](char32_t c) { return pinyin_readings(c).empty() ? simplified_form(c) : c; };
    if (is_homophone(a, b) || same_pinyin_reading(a, b)) return 0.4;
    // The reading of the simplified form is used only when one side was replaced by it; otherwise
    // the previous line has already decided.
    if ((reads_as(a) != a || reads_as(b) != b) && same_pinyin_reading(reads_as(a), reads_as(b))) return 0.4;
    if (is_similar_shape(a, b)) return 0.6;
    return 1.0;
  };
  // The sample takes printable ASCII, the full-width block, general punctuation, chosen pairs, and
  // 400 random hanzi.
  std::vector<char32_t> sample;
  for (char32_t c = 0x20; c < 0x80; ++c) sample.push_back(c);
  for (char32_t c = 0xFF01; c <= 0xFF65; ++c) sample.push_back(c);
  for (char32_t c = 0x2010; c <= 0x2060; ++c) sample.push_back(c);
  for (char32_t c : std::u32string(U"在再的地得做作像象向想那哪他她它已以己巳未末人入天夫长常行航星银音乐绿律重种裏里聞穩詩麒為爲为齊齐")) {
    sample.push_back(c);
  }
  // The fixed seed makes the random hanzi the same on every run.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> hanzi(0x4E00, 0x9FA5);
  for (int k = 0; k < 400; ++k) sample.push_back(static_cast<char32_t>(hanzi(rng)));
  for (char32_t a : sample) {
    // The row is built once for a with its groups and then priced against every b.
    const RobustRow row(a, homophone_group(a), shape_group(a));
    EXPECT_EQ(row.del, robust_skip_cost(a));
    for (char32_t b : sample) {
      const double want = rules(a, b);
      // Compared exactly, so the row must return the same constants as the rules.
      if (row.pair(b, homophone_group(b), shape_group(b)) != want) {
        ADD_FAILURE() << "a=U+" << std::hex << static_cast<unsigned>(a) << " b=U+" << static_cast<unsigned>(b);
        // Stops at the first mismatch instead of reporting up to the square of the sample size.
        return;
      }
    }
  }
}

}  // namespace
}  // namespace lintora
