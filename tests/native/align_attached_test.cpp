// Characters that attach to the one before them (combining marks, variation selectors, emoji
// modifiers, emoji joined by U+200D) travel with it: they are never a difference of their own, and a
// correction keeps the subtitle's when the script writes the character bare.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align/exact/align_engine.h"
#include "align/normalize.h"
#include "align/robust/robust_align.h"
#include "app/corrections.h"
#include "encoding/decode_text.h"

namespace lintora {
namespace {

// Four-byte emoji joined by three-byte U+200D make an 18-byte unit (4+3+4+3+4), so the 好 after it
// starts at byte 18.
const std::string kFamily = "\U0001F469\u200D\U0001F469\u200D\U0001F467";  // 👩‍👩‍👧
// The four-byte thumb and its four-byte modifier form one 8-byte unit.
const std::string kThumbTone = "\U0001F44D\U0001F3FD";                     // 👍🏽
const std::string kThumbDark = "\U0001F44D\U0001F3FF";                     // 👍🏿
// U+2764 and U+FE0F take three bytes each, so the unit is 6 bytes long.
const std::string kHeart = "\u2764\uFE0F";                                 // ❤️
// The two-byte U+0301 rides on the e at byte 3, so the unit ends at byte 6 and a following space
// sits there.
const std::string kCafe = "cafe\u0301";                                    // café, combining acute
// The three-byte hanzi plus the four-byte selector from the supplementary plane make a 7-byte
// unit.
const std::string kGeVariant = "\u845B\U000E0100";                         // 葛 with an ideographic variation selector

TEST(AttachedChars, RideOnTheCharacterBefore) {
  struct Case {
    const char* name;
    std::string text;
    std::u32string raw;
    std::vector<size_t> offsets;
  };
  // Each unit keeps only its first character in raw, and offsets holds the unit's first byte. In
  // the mark case, each U+0301 has nothing before it: the first starts the text and the second
  // follows a skipped space. Both are dropped, and only a (byte 2) and b (byte 6) remain.
  const Case cases[] = {
      {"emoji sequence joined by U+200D", kFamily + "好", U"\U0001F469好", {0, 18}},
      {"emoji modifier", kThumbTone + "赞", U"\U0001F44D赞", {0, 8}},
      {"emoji presentation selector", kHeart + "爱", U"\u2764爱", {0, 6}},
      {"combining acute", kCafe + " x", U"cafex", {0, 1, 2, 3, 7}},
      {"ideographic variation selector", kGeVariant + "城", U"\u845B城", {0, 7}},
      {"flag: a pair of regional indicators", "\U0001F1E8\U0001F1F3中", U"\U0001F1E8中", {0, 8}},
      {"keycap", "1\uFE0F\u20E3号", U"1号", {0, 7}},
      {"a mark with nothing before it is dropped", "\u0301a \u0301b", U"ab", {2, 6}},
      {"a joiner between hanzi joins nothing after it", "中\u200D文", U"中文", {0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NormalizedText t = normalize_text(c.text);
    EXPECT_EQ(std::u32string(t.raw.begin(), t.raw.end()), c.raw);
    EXPECT_EQ(t.offsets, c.offsets);
  }
  const NormalizedText family = normalize_text(kFamily + "好");
  // unit_text gives back all bytes of the unit, attachments included, not just the first character
  // in raw.
  EXPECT_EQ(unit_text(family, 0), kFamily);
  EXPECT_EQ(unit_text(family, 1), "好");
}

struct Expect {
  const char* name;
  std::string subtitle;
  std::string source;
  std::string corrected;
  std::vector<std::pair<std::string, std::string>> diffs;  // sub_char, src_char of each difference
};

// Lines long enough for both locating modes to place them with confidence.
const std::vector<Expect>& attached_cases() {
  // Each entry gives the subtitle, the source, the expected corrected text and the expected
  // differences as pairs of subtitle and source text.
  static const std::vector<Expect> cases = {
      {"family emoji the script writes as one emoji", "我们" + kFamily + "一起去公园散步吧",
       "我们\U0001F469一起去公园散步吧", "我们" + kFamily + "一起去公园散步吧", {}},
      {"skin tone kept, real error still fixed", "今天天汽很好" + kThumbTone + "真不错",
       "今天天气很好\U0001F44D真不错", "今天天气很好" + kThumbTone + "真不错", {{"汽", "气"}}},
      {"emoji presentation selector", "我" + kHeart + "你们所有的朋友", "我\u2764你们所有的朋友",
       "我" + kHeart + "你们所有的朋友", {}},
      {"combining accent", "一杯" + kCafe + "很好喝呀朋友们", "一杯cafe很好喝呀朋友们",
       "一杯" + kCafe + "很好喝呀朋友们", {}},
      {"variation selector on a hanzi", kGeVariant + "城市的历史很悠久", "葛城市的历史很悠久",
       kGeVariant + "城市的历史很悠久", {}},
      {"the script's own attachments win and show as one difference", "今天天气很好" + kThumbTone + "真不错",
       "今天天气很好" + kThumbDark + "真不错", "今天天气很好" + kThumbDark + "真不错", {{kThumbTone, kThumbDark}}},
      {"markup around an emoji with a modifier", "<i>今天天气" + kThumbTone + "</i>很好真不错",
       "今天天气\U0001F44D很好真不错", "<i>今天天气" + kThumbTone + "</i>很好真不错", {}},
      {"a missing emoji is one insert, sequence whole", "今天我们全家去公园", "今天我们" + kFamily + "全家去公园",
       "今天我们" + kFamily + "全家去公园", {{"", kFamily}}},
  };
  return cases;
}

TEST(AttachedChars, NeverADifferenceOfTheirOwnInEitherMode) {
  for (const bool robust : {false, true}) {
    for (const Expect& c : attached_cases()) {
      SCOPED_TRACE(std::string(robust ? "robust: " : "exact: ") + c.name);
      const std::vector<Subtitle> subs = {{1, 0, 1000, c.subtitle}};
      // The same subtitle runs through both locating modes, and results must agree case by case.
      const auto results = robust ? run_robust_align(subs, c.source, true) : run_exact_align(subs, c.source, true);
      ASSERT_EQ(results.size(), 1u);
      const SubtitleResult& r = results[0];
      EXPECT_TRUE(r.matched) << r.note;
      EXPECT_EQ(r.corrected_text, c.corrected);
      std::vector<std::pair<std::string, std::string>> got;
      for (const DiffItem& d : r.diffs) {
        got.emplace_back(d.sub_char, d.src_char);
        // offsets stay valid: each names the bytes of its character
        if (!d.sub_char.empty()) {
          // pos_sub is a byte offset into the subtitle and must cover the whole attached sequence,
          // not only its first character.
          EXPECT_EQ(c.subtitle.substr(d.pos_sub, d.sub_char.size()), d.sub_char);
        }
        if (!d.src_char.empty()) {
          // pos_src counts bytes in the matched source_text, not in the full source.
          EXPECT_EQ(r.source_text.substr(d.pos_src, d.src_char.size()), d.src_char);
        }
      }
      EXPECT_EQ(got, c.diffs);
      // Splitting a unit mid-sequence would still be valid UTF-8, so this only guards against torn
      // bytes. The corrected comparison above guards against lost attachments.
      EXPECT_TRUE(is_valid_utf8(r.corrected_text));
    }
  }
}

// The fault as users met it: ticking the correction stripped the accent or the skin tone.
TEST(AttachedChars, ApplyingACorrectionKeepsThem) {
  const std::vector<Subtitle> subs = {{1, 0, 1000, "今天天汽很好" + kThumbTone + "真不错"},
                                      {2, 1000, 2000, "一杯" + kCafe + "很好喝呀朋友们"}};
  const std::string source = "今天天气很好\U0001F44D真不错。一杯cafe很好喝呀朋友们。";
  const auto results = run_exact_align(subs, source, false);
  // Indices 0 and 1 apply the corrections of both results. Each subtitle also gains the 。 that
  // closes its run in the source.
  const auto applied = apply_corrections_at(subs, results, {0, 1});
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].text, "今天天气很好" + kThumbTone + "真不错。");
  EXPECT_EQ(applied[1].text, "一杯" + kCafe + "很好喝呀朋友们。");
}

}  // namespace
}  // namespace lintora
