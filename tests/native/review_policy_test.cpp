// The punctuation policies and display-line shaping: what a corrected text may hold and which
// differences are listed.
#include <gtest/gtest.h>

#include "review/punct_policy.h"

namespace lintora::review {
namespace {

// Test diffs set only the type, the two sides and the byte offset into the subtitle; other fields
// keep their defaults.
DiffItem diff(const char* type, const char* sub, const char* src, uint64_t pos) {
  DiffItem d;
  d.diff_type = type;
  d.sub_char = sub;
  d.src_char = src;
  d.pos_sub = pos;
  return d;
}

// Byte offset of the first occurrence of `what` in `text`.
uint64_t at(const std::string& text, const char* what) { return text.find(what); }

// Renders the diffs as space-separated "type:sub>src" entries, and as an empty string when there
// are none, so the expected listings fit on one line.
std::string types_of(const std::vector<DiffItem>& diffs) {
  std::string out;
  for (const DiffItem& d : diffs) out += (out.empty() ? "" : " ") + d.diff_type + ":" + d.sub_char + ">" + d.src_char;
  return out;
}

// engine_text is placed in corrected_text before the policy runs; want_listed uses the format of
// types_of; flag_punct says whether punctuation differences are listed.
struct PolicyCase {
  const char* name;
  std::string sub;
  std::string engine_text;  // what the engine proposed as the whole corrected text
  std::vector<DiffItem> diffs;
  PunctPolicy policy;
  bool flag_punct;
  std::string want_text;
  std::string want_listed;
};

TEST(ReviewPolicy, CorrectedTextsAndListedDifferences) {
  const std::string two = "有两种\n可能";
  const std::string go = "于是出发天很蓝";
  const std::string nora = "娜拉走后怎样";
  const std::string swaps = "他说”好：走…";
  const std::string tagged = "{\\i1}你好{\\i0}";
  const std::string wrap = "今天天汽\n很好";
  const std::string lead = "有两\n可能";
  const std::string extra = "好的啊吧";
  // Worked offset: in "有两种\n可能" the three characters take 9 bytes and the newline one more, so
  // at(two, "可") is 10. An insert there belongs after 种, even though the engine moved the break.
  const PolicyCase cases[] = {
      {"keep: an inserted mark is not written and not listed", two, "有两\n种：可能",
       {diff("insert", "", "：", at(two, "可"))}, PunctPolicy::kKeep, true, "有两种\n可能", ""},
      {"source: the mark goes after the same character, the break stays after 种", two, "有两\n种：可能",
       {diff("insert", "", "：", at(two, "可"))}, PunctPolicy::kSource, true, "有两种：\n可能", "insert:>："},
      {"space: a mark at a line end leaves nothing", two, "有两\n种：可能", {diff("insert", "", "：", at(two, "可"))},
       PunctPolicy::kSpace, true, "有两种\n可能", ""},
      {"source: the script's paragraph break never enters a one-line cue", go, "于是出发。\n天很蓝，",
       {diff("insert", "", "。", at(go, "天")), diff("insert", "", "，", go.size())}, PunctPolicy::kSource, true,
       "于是出发。天很蓝，", "insert:>。 insert:>，"},
      {"space: the same cue gets a space, still one line", go, "于是出发。\n天很蓝，",
       {diff("insert", "", "。", at(go, "天")), diff("insert", "", "，", go.size())}, PunctPolicy::kSpace, true,
       "于是出发 天很蓝", ""},
      {"source: a script with CR LF leaves no CR", nora, "娜拉走后怎样\r——", {diff("insert", "", "——", nora.size())},
       PunctPolicy::kSource, true, "娜拉走后怎样——", "insert:>——"},
      {"source: a CR inside a difference is dropped too", nora, "", {diff("insert", "", "\r\n——", nora.size())},
       PunctPolicy::kSource, true, "娜拉走后怎样——", "insert:>\r\n——"},
      {"keep, flag off: punctuation swaps are not 错字", swaps, "",
       {diff("replace", "”", "。", at(swaps, "”")), diff("replace", "：", "—", at(swaps, "：")),
        diff("replace", "…", "”", at(swaps, "…"))},
       PunctPolicy::kKeep, false, swaps, ""},
      {"source, flag off: punctuation is copied but not listed", swaps, "",
       {diff("replace", "”", "。", at(swaps, "”")), diff("replace", "：", "—", at(swaps, "：")),
        diff("punct", "…", "。", at(swaps, "…"))},
       PunctPolicy::kSource, false, "他说。好—走。", ""},
      {"source, flag on: punctuation differences are listed", swaps, "",
       {diff("replace", "”", "。", at(swaps, "”"))}, PunctPolicy::kSource, true, "他说。好：走…", "replace:”>。"},
      {"keep: markup stays around the corrected characters", tagged, "",
       {diff("replace", "你", "您", at(tagged, "你"))}, PunctPolicy::kKeep, true, "{\\i1}您好{\\i0}", "replace:你>您"},
      {"source: an insert at the end goes before the closing tag", tagged, "",
       {diff("insert", "", "。", tagged.size())}, PunctPolicy::kSource, true, "{\\i1}你好。{\\i0}", "insert:>。"},
      {"keep: a corrected character keeps its line", wrap, "今天\n天气很好", {diff("replace", "汽", "气", at(wrap, "汽"))},
       PunctPolicy::kKeep, true, "今天天气\n很好", "replace:汽>气"},
      {"keep: a missing character goes after the break, which stays after 两", lead, "",
       {diff("insert", "", "种", at(lead, "可"))}, PunctPolicy::kKeep, true, "有两\n种可能", "insert:>种"},
      {"keep: a character matched against a script mark is an extra character", extra, "",
       {diff("replace", "啊", "，", at(extra, "啊"))}, PunctPolicy::kKeep, true, "好的吧", "delete:啊>"},
  };
  // Each case is one matched row at 0.9 with one subtitle, so the policy sees exactly that case's
  // text and diffs.
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SubtitleResult> results(1);
    results[0].matched = true;
    results[0].confidence = 0.9;
    results[0].corrected_text = c.engine_text;
    results[0].diffs = c.diffs;
    const std::vector<Subtitle> subs = {Subtitle{1, 0, 1000, c.sub}};
    apply_punct_policy(results, subs, c.policy, c.flag_punct);
    EXPECT_EQ(results[0].corrected_text, c.want_text);
    EXPECT_EQ(types_of(results[0].diffs), c.want_listed);
    // No corrected text may keep a CR under any policy, even when the script or a diff brought one
    // in.
    EXPECT_EQ(results[0].corrected_text.find('\r'), std::string::npos);
    // Under keep, the listed differences are exactly what is written.
    if (c.policy == PunctPolicy::kKeep) {
      // Under keep, the text must equal the listed diffs applied to the subtitle followed by
      // display-line shaping, so hidden changes cannot slip through.
      EXPECT_EQ(fix_display_lines(apply_diffs(c.sub, results[0].diffs)), results[0].corrected_text);
    }
  }
}

// One engine answer per row, each under the three policies.
TEST(ReviewPolicy, EngineAnswersUnderEachPolicy) {
  // Offsets are bytes: in the first row 今天天 is 9 bytes, so 器 is at 9; 今天天器很好 is 18, so the comma
  // goes before the space; adding the space and 我们去公园 gives the end at 34.
  struct Row {
    const char* name;
    std::string sub;
    std::vector<DiffItem> diffs;
    const char* keep;
    const char* source;
    const char* space;
  } rows[] = {
      {"a missing comma and a wrong character; the subtitle's own space", "今天天器很好 我们去公园",
       {diff("replace", "器", "气", 9), diff("insert", "", "，", 18), diff("insert", "", "。", 34)},
       "今天天气很好 我们去公园", "今天天气很好，我们去公园。", "今天天气很好 我们去公园"},
      {"punctuation only", "你好 世界", {diff("insert", "", "，", 6), diff("insert", "", "！", 13)}, "你好 世界",
       "你好，世界！", "你好 世界"},
      {"an italic tag kept around a corrected character", "<i>我门走吧</i>",
       {diff("replace", "门", "们", 6), diff("insert", "", "。", 19)}, "<i>我们走吧</i>", "<i>我们走吧。</i>",
       "<i>我们走吧</i>"},
      {"a word matched against a full stop", "讲讲历史啊", {diff("replace", "啊", "。", 12)}, "讲讲历史", "讲讲历史。",
       "讲讲历史"},
      {"a line that would end on an opening quote", "他说\n快跑吧",
       {diff("insert", "", "：", 6), diff("insert", "", "“", 6), diff("insert", "", "”", 16)}, "他说\n快跑吧",
       "他说：\n“快跑吧”", "他说\n“快跑吧”"},
      {"an emoji counts by its bytes", "😀好", {diff("replace", "好", "坏", 4)}, "😀坏", "😀坏", "😀坏"},
  };
  for (const Row& row : rows) {
    // Each row runs once per policy, each on a fresh result, so the three answers do not affect
    // one another.
    for (auto [policy, want] : {std::pair{PunctPolicy::kKeep, row.keep}, std::pair{PunctPolicy::kSource, row.source},
                                std::pair{PunctPolicy::kSpace, row.space}}) {
      SCOPED_TRACE(std::string(row.name) + " / " + punct_policy_name(policy));
      std::vector<SubtitleResult> results(1);
      results[0].matched = true;
      results[0].diffs = row.diffs;
      const std::vector<Subtitle> subs = {Subtitle{1, 0, 1, row.sub}};
      apply_punct_policy(results, subs, policy, true);
      EXPECT_EQ(results[0].corrected_text, want);
    }
  }
}

// A delete of a plain space counts as punctuation, and so does a swap between two different marks.
// A change that involves a letter or a character, such as 器→气 or inserting 们, does not.
TEST(ReviewPolicy, PunctuationOnlyDifferences) {
  const std::pair<DiffItem, bool> cases[] = {
      {diff("punct", "，", ",", 0), true},   {diff("insert", "", "，", 0), true},    {diff("delete", " ", "", 0), true},
      {diff("replace", "。", "！", 0), true}, {diff("replace", "器", "气", 0), false}, {diff("insert", "", "们", 0), false},
      {diff("replace", "”", "。", 0), true},  {diff("replace", "：", "—", 0), true},  {diff("replace", "…", "”", 0), true},
  };
  for (const auto& [d, want] : cases) EXPECT_EQ(is_punct_diff(d), want) << d.diff_type << d.sub_char << d.src_char;
}

// The row is left unmatched, so the policy must leave its text and its diff exactly as they were.
TEST(ReviewPolicy, UnmatchedResultsAreLeftAlone) {
  std::vector<SubtitleResult> results(1);
  results[0].corrected_text = "原样";
  results[0].diffs = {diff("insert", "", "。", 0)};
  const std::vector<Subtitle> subs = {Subtitle{1, 0, 1000, "别的"}};
  apply_punct_policy(results, subs, PunctPolicy::kSource, true);
  EXPECT_EQ(results[0].corrected_text, "原样");
  EXPECT_EQ(results[0].diffs.size(), 1u);
}

TEST(ReviewPolicy, ApplyingASubsetOfDifferences) {
  // The offsets in these diffs point into this original text, and they stay valid whichever subset
  // is applied.
  const std::string text = "今天天汽\n很号{\\i0}";
  const std::vector<DiffItem> all = {diff("replace", "汽", "气", at(text, "汽")), diff("replace", "号", "好", at(text, "号")),
                                     diff("insert", "", "啊", text.size())};
  struct Case {
    std::vector<size_t> chosen;
    const char* want;
  } cases[] = {
      {{}, "今天天汽\n很号{\\i0}"},
      {{0}, "今天天气\n很号{\\i0}"},
      {{1}, "今天天汽\n很好{\\i0}"},
      {{0, 1, 2}, "今天天气\n很好啊{\\i0}"},
  };
  for (const Case& c : cases) {
    std::vector<DiffItem> chosen;
    for (size_t k : c.chosen) chosen.push_back(all[k]);
    EXPECT_EQ(apply_diffs(text, chosen), c.want);
  }
  // A difference never lands on a line break or on markup.
  EXPECT_EQ(apply_diffs(text, std::vector<DiffItem>{diff("delete", "\n", "", at(text, "\n")),
                                                    diff("replace", "{", "x", at(text, "{"))}),
            text);
  // Inserts in a row, an insert before a replace, deletes at both ends.
  EXPECT_EQ(apply_diffs("你好", std::vector<DiffItem>{diff("insert", "", "们", 3), diff("insert", "", "都", 3)}), "你们都好");
  // An insert and a replace at the same offset: the insert goes in first, so 吗→吧 still finds its
  // character after the comma.
  EXPECT_EQ(apply_diffs("A吗", std::vector<DiffItem>{diff("insert", "", "，", 1), diff("replace", "吗", "吧", 1)}), "A，吧");
  // 嗯你好 takes 9 bytes, so the delete of 啊 at offset 9 removes the last character.
  EXPECT_EQ(apply_diffs("嗯你好啊", std::vector<DiffItem>{diff("delete", "嗯", "", 0), diff("delete", "啊", "", 9)}), "你好");
  // A word-pass replacement swaps the whole wrong word.
  EXPECT_EQ(apply_diffs("我们用云计蒜", std::vector<DiffItem>{diff("replace", "云计蒜", "云计算", 9)}), "我们用云计算");
}

// A mark between words becomes one space, marks at a line end or next to a quote vanish, quotes
// and markup stay, and a run such as …… turns into a single space.
TEST(ReviewPolicy, PunctuationToSpace) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"你好，世界。", "你好 世界"},
      {"“你好，”他说", "“你好”他说"},
      {"{\\an8}你好，世界！{\\i0}", "{\\an8}你好 世界{\\i0}"},
      {"一，二\n三。四", "一 二\n三 四"},
      {"a , b", "a b"},
      {"没有标点", "没有标点"},
      {"你好，世界……再见。\n好的！", "你好 世界 再见\n好的"},
      {"他说：“快跑吧！”", "他说“快跑吧”"},
  };
  for (const Case& c : cases) EXPECT_EQ(punct_to_space(c.in), c.want) << c.in;
}

// Opening marks move to the start of the next line and closing marks to the end of the previous
// one. A line left holding only punctuation is joined to its neighbour, and an empty line between
// two lines stays.
TEST(ReviewPolicy, DisplayLines) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"他说：“\n你好”", "他说：\n“你好”"},
      {"第一行\n，第二行", "第一行，\n第二行"},
      {"第一行——\n第二行", "第一行\n——第二行"},
      {"第一行\n。", "第一行。"},
      {"他说\n“\n走吧”", "他说\n“走吧”"},
      {"走吧\n。”", "走吧。”"},
      {"他说\n：“快跑吧！”", "他说：\n“快跑吧！”"},
      {"“", "“"},
      {"第一行，\n第二行。", "第一行，\n第二行。"},
      {"“\n你好", "“你好"},
      {"一行", "一行"},
      {"第一行\n\n第二行", "第一行\n\n第二行"},
  };
  for (const Case& c : cases) EXPECT_EQ(fix_display_lines(c.in), c.want) << c.in;
}

// Each name maps back to its own policy. Lookup is case-sensitive, so "Keep" and the empty string
// give no policy.
TEST(ReviewPolicy, PolicyNames) {
  for (PunctPolicy p : {PunctPolicy::kKeep, PunctPolicy::kSource, PunctPolicy::kSpace})
    EXPECT_EQ(punct_policy_of(punct_policy_name(p)), p);
  EXPECT_EQ(punct_policy_of("Keep"), std::nullopt);
  EXPECT_EQ(punct_policy_of(""), std::nullopt);
}

}  // namespace
}  // namespace lintora::review
