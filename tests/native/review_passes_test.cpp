// The passes after alignment, the proposal groups, what the script does not back, and the prepare
// command that runs them all.
#include <gtest/gtest.h>

#include "app/all_commands.h"
#include "review/coverage.h"
#include "review/passes.h"
#include "review/prepare.h"
#include "review/selection.h"

namespace lintora::review {
namespace {

SubtitleResult res(bool matched, double confidence, const std::string& source, std::vector<DiffItem> diffs = {}) {
  SubtitleResult r;
  r.matched = matched;
  r.confidence = confidence;
  r.source_text = source;
  r.corrected_text = source;
  r.diffs = std::move(diffs);
  return r;
}

DiffItem replace(const char* sub, const char* src, uint64_t pos = 0) {
  DiffItem d;
  d.diff_type = "replace";
  d.sub_char = sub;
  d.src_char = src;
  d.pos_sub = pos;
  return d;
}

// A row that alignment left unmatched at confidence 0.2 is handed to the pass with its corrected
// text set to the subtitle itself; the pass must match it against the folded script or leave it
// unmatched.
TEST(ReviewPasses, HighPrecisionMatchesFoldedTextsAndKeepsTheSubtitle) {
  const std::string source = "我们再这里等你。\n他们在那里。";
  struct Case {
    const char* name;
    std::string sub;
    bool want_matched;
  } cases[] = {
      {"homophones and punctuation folded", "我们在这里，等你", true},
      {"line breaks are white space", "他们在\n那里", true},
      {"not in the script", "完全不同的话", false},
      {"punctuation only", "。。。", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SubtitleResult> results = {res(false, 0.2, "")};
    results[0].corrected_text = c.sub;
    const std::vector<Subtitle> subs = {Subtitle{1, 0, 1, c.sub}};
    // Each case holds a single row, so the returned count is 1 exactly when that row became
    // matched and 0 otherwise.
    EXPECT_EQ(high_precision_pass(results, subs, source), c.want_matched ? 1u : 0u);
    EXPECT_EQ(results[0].matched, c.want_matched);
    // Whatever happens, the written text stays the subtitle's own (never its folded form).
    EXPECT_EQ(results[0].corrected_text, c.sub);
    if (c.want_matched) {
      EXPECT_EQ(results[0].confidence, kHighPrecisionConfidence);
      EXPECT_TRUE(results[0].diffs.empty());
      EXPECT_FALSE(default_applied(results[0]));
    }
  }
}

// Spaces and the full-width comma and exclamation mark are dropped, the full-width letter Ａ
// survives, and 再 folds to 在, so "再 见，Ａ！" becomes "在建Ａ".
TEST(ReviewPasses, NormalisedText) {
  EXPECT_EQ(norm_text("再 见，Ａ！"), "在建Ａ");  // 见 stands in the group of 建
  EXPECT_EQ(norm_text(""), "");
}

// Worked case: 汽→气 gathers rows 0, 2 and 4 (row 0's duplicate adds nothing, row 3 is unmatched),
// 号→好 gathers rows 1 and 2, and row 5's diffs form no group at all.
TEST(ReviewPasses, ProposalGroups) {
  const std::vector<SubtitleResult> results = {
      res(true, 0.9, "", {replace("汽", "气"), replace("汽", "气")}),  // counted once per row
      res(true, 0.9, "", {replace("号", "好")}),
      res(true, 0.9, "", {replace("汽", "气"), replace("号", "好")}),
      res(false, 0.9, "", {replace("汽", "气")}),  // unmatched rows are never grouped
      res(true, 0.9, "", {replace("汽", "气")}),
      res(true, 0.9, "", {replace("在", "在"), replace("一", "")}),  // no change, no script side
  };
  const auto groups = proposal_groups(results);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].key, "汽→气");
  EXPECT_EQ(groups[0].rows, (std::vector<uint32_t>{0, 2, 4}));
  EXPECT_EQ(groups[1].key, "号→好");
  EXPECT_EQ(groups[1].rows, (std::vector<uint32_t>{1, 2}));
  // With 4 as the second argument neither group survives, since they hold three rows and two rows.
  EXPECT_EQ(proposal_groups(results, 4).size(), 0u);
}

// A passage is listed only when it is unread and reaches ten characters with punctuation left out;
// each covered text is searched for after the point where the previous one was found.
TEST(ReviewCoverage, UnreadPassages) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> covered;  // script texts of matched results, in order
    std::vector<std::string> want;
  } cases[] = {
      {"a skipped paragraph of ten characters is listed, trimmed", "第一句读了。\n 这一句完全没有被读出来 \n最后一句也读了。",
       {"第一句读了", "最后一句也读了"}, {"这一句完全没有被读出来"}},
      {"nine characters plus punctuation are not enough", "读了。一二三四五六七八九，！读了", {"读了", "读了"}, {}},
      {"everything covered", "甲乙丙丁戊己庚辛壬癸", {"甲乙丙丁戊", "己庚辛壬癸"}, {}},
      {"nothing matched: the whole script", "甲乙丙丁戊己庚辛壬癸子", {}, {"甲乙丙丁戊己庚辛壬癸子"}},
      {"a repeated stretch is found after the previous line, not before it", "重复的话甲乙丙丁戊己庚辛壬癸重复的话",
       {"重复的话", "重复的话"}, {"甲乙丙丁戊己庚辛壬癸"}},
      {"a passage never runs over a paragraph break", "甲乙丙丁戊\r\n己庚辛壬癸", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SubtitleResult> results;
    // Only the script text matters for coverage here, so every covered stretch is a matched row at
    // 0.9.
    for (const std::string& s : c.covered) results.push_back(res(true, 0.9, s));
    std::vector<std::string> got;
    for (const UnreadPassage& p : unread_passages(c.script, results)) got.push_back(p.text);
    EXPECT_EQ(got, c.want);
  }
}

// The middle paragraph sits between a blank line and the last line, and the middle result is
// unmatched, so it feeds both the unread list and the unplaced list.
TEST(ReviewCoverage, UnreadLineAndCsvRows) {
  const std::string script = "开头读了\n\n" + std::string("这一段有二十五个字没有被读出来所以列出来给人看一下吧") + "\n结尾读了";
  const std::vector<SubtitleResult> results = {res(true, 0.9, "开头读了"), res(false, 0.1, ""), res(true, 0.9, "结尾读了")};
  const std::vector<Subtitle> subs = {Subtitle{1, 0, 1, "开头读了"}, Subtitle{7, 0, 1, "广告"}, Subtitle{3, 0, 1, "结尾读了"}};
  const auto unread = unread_passages(script, results);
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0].para, 2u);  // blank lines are not paragraphs
  EXPECT_EQ(unread[0].near, 0);
  // The 26-character passage is cut after its 24th character and closed with an ellipsis before
  // going into the message.
  EXPECT_EQ(unread_line(unread[0]), "原文第 2 段：「这一段有二十五个字没有被读出来所以列出来给人看一…」未被朗读");
  // Result 1 is the only unmatched row: k is its position among the results, while the CSV row
  // takes the subtitle's own index, 7.
  const auto unplaced = unplaced_subtitles(results, subs);
  ASSERT_EQ(unplaced.size(), 1u);
  EXPECT_EQ(unplaced[0].k, 1u);
  // The extra CSV rows list the unplaced subtitles first and then the unread passages.
  const auto rows = csv_extra_rows(unplaced, unread);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"7", "广告", "", kCsvUnplaced}));
  EXPECT_EQ(rows[1][0], "原文第 2 段");
  EXPECT_EQ(rows[1][3], kCsvUnread);
}

// The whole preparation through the command, as the window calls it.
TEST(ReviewPrepare, CommandRunsThePassesInOrder) {
  CommandTable table = build_command_table();
  AppContext ctx;
  // The wrong character 蒜 sits just before the line break, so this subtitle exercises the preset
  // correction and the line handling together.
  const std::string sub1 = "我们用云计蒜\n算得快";
  Json args = Json::object();
  args["subtitles"] = Json::array({Json{{"index", 1}, {"start_ms", 0}, {"end_ms", 1}, {"text", sub1}},
                                   Json{{"index", 2}, {"start_ms", 1}, {"end_ms", 2}, {"text", "在这里等你"}}});
  // The engine's insert of "，" is placed at the byte just after the newline, at the start of the
  // second line.
  Json d1 = {{"diff_type", "insert"}, {"sub_char", ""}, {"src_char", "，"}, {"pos_sub", sub1.find("\n") + 1},
             {"pos_src", 0}, {"hint", ""}};
  args["results"] = Json::array(
      {Json{{"index", 1}, {"matched", true}, {"confidence", 0.9}, {"source_text", "我们用云计算，\r\n算得快"},
            {"corrected_text", "我们用云计算，\r\n算得快"}, {"diffs", Json::array({d1})}, {"note", ""}},
       Json{{"index", 2}, {"matched", false}, {"confidence", 0.1}, {"source_text", ""}, {"corrected_text", ""},
            {"diffs", Json::array()}, {"note", ""}}});
  args["source"] = "我们用云计算，\r\n算得快。再这里等你。";
  // The source policy copies script punctuation, high switches on the high-precision pass, and the
  // 科技 preset adds its own word fix.
  args["opts"] = Json{{"policy", "source"}, {"high", true}, {"preset", "科技"}, {"dict", Json::array()}};
  auto out = table.call("kv_review_prepare", args, ctx);
  ASSERT_TRUE(out.ok()) << out.error();
  const Json& r0 = (*out)["results"][0];
  // The comma from the start of line two ends up at the end of line one, and the preset's 蒜→算 fix
  // comes back as a second diff carrying the preset hint.
  EXPECT_EQ(r0["corrected_text"], "我们用云计算，\n算得快");  // the script's CR LF never enters
  EXPECT_EQ(r0["diffs"].size(), 2u);
  EXPECT_EQ(r0["diffs"][1]["hint"], "预设易错词");
  // Row 2 matches because 在这里等你 and 再这里等你 fold to the same text.
  EXPECT_EQ((*out)["results"][1]["matched"], true);  // the high-precision pass found it
  EXPECT_EQ((*out)["applied"], Json::array({0}));
  EXPECT_EQ((*out)["counts"], (Json{{"applied", 1}, {"matched", 2}, {"diff", 1}}));
  EXPECT_TRUE((*out)["unplaced"].empty());

  // These options leave out high and preset, so row 2 stays unmatched and the preset fix never
  // appears.
  args["opts"] = Json{{"policy", "nonsense"}};
  auto keep = table.call("kv_review_prepare", args, ctx);
  ASSERT_TRUE(keep.ok());
  EXPECT_EQ((*keep)["results"][0]["corrected_text"], sub1);  // an unknown policy is the default, keep
  EXPECT_EQ((*keep)["unplaced"], Json::array({Json{{"k", 1}, {"index", 2}, {"text", "在这里等你"}}}));
}

// The dictionary holds a comma in one field and a double quote in another, so the round trip tests
// CSV quoting. Text without the expected header still returns ok, with the message in its error
// field.
TEST(ReviewPrepare, DictionaryCommandsReadWhatTheyWrite) {
  CommandTable table = build_command_table();
  AppContext ctx;
  const Json dict = Json::array({Json::array({"云计蒜", "云计算"}), Json::array({"a,b", "c\"d"})});
  auto text = table.call("kv_dict_csv_format", Json{{"dict", dict}}, ctx);
  ASSERT_TRUE(text.ok()) << text.error();
  auto back = table.call("kv_dict_csv_parse", Json{{"text", (*text)["text"]}}, ctx);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ((*back)["pairs"], dict);
  auto bad = table.call("kv_dict_csv_parse", Json{{"text", "a,b\n"}}, ctx);
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ((*bad)["error"], "第 1 行应为表头「错误写法,正确写法」");
}

}  // namespace
}  // namespace lintora::review
