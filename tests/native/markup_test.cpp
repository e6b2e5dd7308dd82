// Subtitle markup is never text: recognised spans, zero cost in both modes, tags kept in the corrected text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align/exact/align_engine.h"
#include "align/markup.h"
#include "align/robust/robust_align.h"

namespace lintora {
namespace {

// One markup_length_at case: the byte offset to look at and the number of markup bytes expected to
// start there, 0 when none starts there.
struct SpanCase {
  const char* name;
  std::string text;
  size_t at;
  size_t expected;
};

TEST(Markup, RecognisedSpans) {
  // Offsets are in bytes: 你 is 3 bytes in UTF-8, so in "你\\N好" the two-byte escape starts at 3,
  // and in "<i>你好</i>" the closing tag starts at 3 + 6 = 9 and is 4 bytes long.
  const SpanCase cases[] = {
      {"ASS override block", "{\\an8}你好", 0, 6},
      {"ASS block with several commands", "{\\pos(10,20)\\i1}你", 0, 16},
      {"ASS line break escape", "你\\N好", 3, 2},
      {"ASS soft line break escape", "你\\n好", 3, 2},
      {"ASS hard space", "你\\h好", 3, 2},
      {"SRT italic", "<i>你好</i>", 0, 3},
      {"SRT closing italic", "<i>你好</i>", 9, 4},
      {"SRT bold", "<b>你</b>", 0, 3},
      {"SRT font with attributes", "<font color=\"#ff0000\">你</font>", 0, 22},
      {"WebVTT voice with a name", "<v 小明>你好", 0, 10},
      {"WebVTT class", "<c.yellow>你好</c>", 0, 10},
      {"WebVTT timestamp", "<00:00:01.500>你", 0, 14},
      // Text that only looks like markup stays text.
      {"braces around words (a sound note)", "{笑}你好", 0, 0},
      {"a lone less-than sign", "1 < 2", 2, 0},
      {"a less-than sign before a CJK character", "<你好>", 0, 0},
      {"an unclosed tag", "<i 你好", 0, 0},
      {"an unclosed block", "{\\an8 你好", 0, 0},
      {"a backslash before another letter", "\\t", 0, 0},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markup_length_at(c.text, c.at), c.expected);
  }
}

// A single-cue run: the subtitle text, the script, the corrected text expected back and how many
// differences are expected.
struct RunCase {
  const char* name;
  std::string subtitle;
  std::string source;
  std::string corrected;
  size_t diffs;
};

// Each row runs through both modes: markup must cost nothing, never be a difference and stay between
// the same characters of the corrected text.
TEST(Markup, SkippedWhenComparingAndKeptInTheCorrectedText) {
  // In the rows with one difference, a character is replaced, removed or added next to a tag and
  // the tag keeps its place; when the script holds the same tags, the only difference is the added
  // full stop.
  const RunCase cases[] = {
      {"ASS position override at the start", "{\\an8}今天天气很好", "今天天气很好", "{\\an8}今天天气很好", 0},
      {"ASS italic on and off around a word", "今天{\\i1}天气{\\i0}很好", "今天天气很好", "今天{\\i1}天气{\\i0}很好", 0},
      {"ASS hard space", "今天天气\\h很好", "今天天气很好", "今天天气\\h很好", 0},
      {"SRT italic around the line", "<i>今天天气很好</i>", "今天天气很好", "<i>今天天气很好</i>", 0},
      {"SRT bold inside", "今天<b>天气</b>很好", "今天天气很好", "今天<b>天气</b>很好", 0},
      {"SRT font", "<font color=\"#ff0000\">今天</font>天气很好", "今天天气很好",
       "<font color=\"#ff0000\">今天</font>天气很好", 0},
      {"WebVTT voice", "<v 小明>今天天气很好", "今天天气很好", "<v 小明>今天天气很好", 0},
      {"WebVTT class", "<c.yellow>今天</c>天气很好", "今天天气很好", "<c.yellow>今天</c>天气很好", 0},
      {"tag next to a corrected character", "今天<i>天器</i>很好", "今天天气很好", "今天<i>天气</i>很好", 1},
      {"tag right after an extra character", "今天天天气<b>很好</b>", "今天天气很好", "今天天气<b>很好</b>", 1},
      {"closing tag after a missing end mark", "<i>今天天气很好</i>", "今天天气很好。", "<i>今天天气很好。</i>", 1},
      {"the script holds the same tags as text", "<b>今天天气</b>很好", "<b>今天天气</b>很好。", "<b>今天天气</b>很好。", 1},
      {"two lines with an override on each", "{\\i1}第一行字\n第二行字{\\i0}", "第一行字第二行字",
       "{\\i1}第一行字\n第二行字{\\i0}", 0},
  };
  // Every row runs through both aligners with the same arguments, and both must give the same
  // corrected text and difference count.
  for (bool robust : {false, true}) {
    for (const RunCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (robust ? " (robust)" : " (exact)"));
      const std::vector<Subtitle> subs = {{1, 0, 1000, c.subtitle}};
      const std::vector<SubtitleResult> r =
          robust ? run_robust_align(subs, c.source, true) : run_exact_align(subs, c.source, true);
      ASSERT_EQ(r.size(), 1u);
      EXPECT_TRUE(r[0].matched);
      EXPECT_EQ(r[0].corrected_text, c.corrected);
      EXPECT_EQ(r[0].diffs.size(), c.diffs);
      // Confidence is checked only where no difference is expected, so markup alone must leave it
      // at 1.
      if (c.diffs == 0) {
        EXPECT_DOUBLE_EQ(r[0].confidence, 1.0);
      }
      // No difference may carry a markup character in sub_char, so a tag is never reported as
      // changed text.
      for (const DiffItem& d : r[0].diffs) {
        EXPECT_EQ(d.sub_char.find_first_of("<>{}\\"), std::string::npos) << d.sub_char;
      }
    }
  }
}

TEST(Markup, DifferencePositionsPointAtTheCharactersNotTheTags) {
  const std::vector<Subtitle> subs = {{1, 0, 1000, "今天<i>天器</i>很好"}};
  const std::vector<SubtitleResult> r = run_exact_align(subs, "今天天气很好", true);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].diffs.size(), 1u);
  EXPECT_EQ(r[0].diffs[0].sub_char, "器");
  // pos_sub is a byte offset into the subtitle with its tags: 今天 is 6 bytes, <i> 3 and 天 3, so 器
  // starts at byte 12.
  EXPECT_EQ(subs[0].text.substr(r[0].diffs[0].pos_sub, 3), "器");
}

}  // namespace
}  // namespace lintora
