// Robust mode between located lines: which line the script between two runs goes to, gaps between
// exactly located neighbours, numbers against numerals, letters in another case, and a substituted
// word at a line's edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align/robust/robust_align.h"
#include "core/records.h"

namespace lintora {
namespace {

std::vector<Subtitle> subtitles_of(const std::vector<std::string>& texts) {
  std::vector<Subtitle> subs;
  for (std::size_t i = 0; i < texts.size(); ++i)
    subs.push_back(Subtitle{static_cast<uint32_t>(i + 1), i * 1000, i * 1000 + 900, texts[i]});
  return subs;
}

// What the default selection of the page would do with a result: its corrected text, or the line.
std::string selected_text(const SubtitleResult& r, const std::string& line) {
  return r.matched && r.confidence >= 0.8 && !r.diffs.empty() ? r.corrected_text : line;
}

struct Expect {
  std::string source_text;
  std::string final_text;  // the line after the default selection
};

struct Case {
  const char* name;
  std::vector<std::string> subs;
  std::string source;
  std::vector<Expect> expect;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  // punctuation-only differences left out, so that a line the selection changes has a word changed
  const auto results = run_robust_align(subtitles_of(c.subs), c.source, false);
  ASSERT_EQ(results.size(), c.subs.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].source_text, c.expect[i].source_text);
    EXPECT_EQ(selected_text(results[i], c.subs[i]), c.expect[i].final_text);
    // matched agrees with the confidence: never a sure line left unmatched
    if (results[i].confidence >= 0.8 && !results[i].source_text.empty()) {
      EXPECT_TRUE(results[i].matched);
    }
  }
}

// Words the recogniser dropped between two lines belong to the later line only where the script
// separates them from the earlier one; run on without a break, they stay unread and change no line.
TEST(RobustBoundaries, ScriptBetweenTwoLines) {
  const Case cases[] = {
      {"a comma separates the dropped first word",
       {"今天我们一起去公园散步", "明天再去图书馆看书"},
       "今天我们一起去公园散步，那么明天再去图书馆看书。",
       {{"今天我们一起去公园散步，", "今天我们一起去公园散步"},
        {"那么明天再去图书馆看书。", "那么明天再去图书馆看书。"}}},
      {"a paragraph end separates the dropped first word",
       {"今天我们一起去公园散步", "明天再去图书馆看书"},
       "今天我们一起去公园散步\n那么明天再去图书馆看书",
       {{"今天我们一起去公园散步", "今天我们一起去公园散步"},
        {"那么明天再去图书馆看书", "那么明天再去图书馆看书"}}},
      {"the earlier line ends where the sentence ends",
       {"今天我们一起去公园散步吗", "明天再去图书馆看书"},
       "今天我们一起去公园散步吗？\n好，明天再去图书馆看书",
       {{"今天我们一起去公园散步吗？", "今天我们一起去公园散步吗"},
        {"好，明天再去图书馆看书", "好，明天再去图书馆看书"}}},
      // the plain engine's habit of giving it to the earlier line changed a correct line
      {"no separator: the word stays unread",
       {"今天我们一起去公园散步", "明天再去图书馆看书"},
       "今天我们一起去公园散步那么明天再去图书馆看书",
       {{"今天我们一起去公园散步", "今天我们一起去公园散步"}, {"明天再去图书馆看书", "明天再去图书馆看书"}}},
      {"no separator: a single word stays unread",
       {"今天我们一起去公园散步", "明天再去图书馆看书"},
       "今天我们一起去公园散步吧明天再去图书馆看书",
       {{"今天我们一起去公园散步", "今天我们一起去公园散步"}, {"明天再去图书馆看书", "明天再去图书馆看书"}}},
      // the line heard 心 where the script says 步吧: replaced, not dropped beside an unread word
      {"a substituted word at the earlier line's end",
       {"今天我们一起去公园散心", "明天再去图书馆看书"},
       "今天我们一起去公园散步吧明天再去图书馆看书",
       {{"今天我们一起去公园散步吧", "今天我们一起去公园散步吧"}, {"明天再去图书馆看书", "明天再去图书馆看书"}}},
      {"a substituted word at the later line's start",
       {"今天我们一起去公园散步", "后天再去图书馆看书"},
       "今天我们一起去公园散步明天再去图书馆看书",
       {{"今天我们一起去公园散步", "今天我们一起去公园散步"}, {"明天再去图书馆看书", "明天再去图书馆看书"}}},
  };
  for (const Case& c : cases) check(c);
}

// A line that placement could not place surely, between two neighbours located exactly: the script
// between them is its proposal, sure when the line agrees with it, shown for review when it does not.
TEST(RobustBoundaries, GapBetweenExactNeighbours) {
  const std::string before = "今天我们一起去公园散步。";
  const std::string after = "明天再去图书馆看书。";
  const Case cases[] = {
      // half the characters other ones, the lengths equal: a recogniser's dense errors
      {"dense errors of the same length",
       {"今天我们一起去公园散步", "鹤园道在哪", "明天再去图书馆看书"},
       before + "货运道在哪？" + after,
       {{before, "今天我们一起去公园散步"}, {"货运道在哪？", "货运道在哪？"}, {after, "明天再去图书馆看书"}}},
      // two such lines in a row share the script out at its punctuation
      {"two lines of dense errors in a row",
       {"今天我们一起去公园散步", "鹤园道在哪", "四位的果酱", "明天再去图书馆看书"},
       before + "货运道在哪？是谁的过奖。" + after,
       {{before, "今天我们一起去公园散步"},
        {"货运道在哪？", "货运道在哪？"},
        {"是谁的过奖。", "是谁的过奖。"},
        {after, "明天再去图书馆看书"}}},
      // the earlier line's lost 呢 lies before a paragraph end: it stays in its paragraph, and the
      // proposal keeps to the line's own paragraph
      {"paragraph ends around the gap",
       {"今天我们一起去公园散步", "鹤园道在哪", "明天再去图书馆看书"},
       "今天我们一起去公园散步呢？\n货运道在哪？\n明天再去图书馆看书。",
       {{"今天我们一起去公园散步呢？", "今天我们一起去公园散步呢？"},
        {"货运道在哪？", "货运道在哪？"},
        {"明天再去图书馆看书。", "明天再去图书馆看书"}}},
      {"nothing in common: proposal for review only",
       {"今天我们一起去公园散步", "蛊惑", "明天再去图书馆看书"},
       before + "画虎画皮难画骨。" + after,
       {{before, "今天我们一起去公园散步"}, {"画虎画皮难画骨。", "蛊惑"}, {after, "明天再去图书馆看书"}}},
      {"digits read for the script's numerals",
       {"今天我们一起去公园散步", "7 7 7", "明天再去图书馆看书"},
       before + "七七七。" + after,
       {{before, "今天我们一起去公园散步"}, {"七七七。", "七七七。"}, {after, "明天再去图书馆看书"}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(RobustBoundaries, NumbersAndLetters) {
  const Case cases[] = {
      {"spaced digits with a unit",
       {"我们一共需要9 000块钱才能买"},
       "我们一共需要九千块钱才能买。",
       {{"我们一共需要九千块钱才能买。", "我们一共需要九千块钱才能买。"}}},
      {"letters in another case are a difference",
       {"今晚我们一起去唱KTV好不好"},
       "今晚我们一起去唱ktv好不好？",
       {{"今晚我们一起去唱ktv好不好？", "今晚我们一起去唱ktv好不好？"}}},
  };
  for (const Case& c : cases) check(c);

  const auto r = run_robust_align(subtitles_of({"今晚我们一起去唱KTV好不好"}), "今晚我们一起去唱ktv好不好", true);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].diffs.size(), 3u);
  EXPECT_EQ(r[0].diffs[0], (DiffItem{"replace", "K", "k", 24, 24, ""}));
}

}  // namespace
}  // namespace lintora
