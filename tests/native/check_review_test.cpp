// The "needs a human" list of lintora-check: which rows it holds, and the script passages it lists.
#include <gtest/gtest.h>

#include "check/check_review.h"
#include "review/selection.h"

namespace lintora::check {
namespace {

Json sub(uint32_t index, const std::string& text, uint64_t start = 1000) {
  return Json{{"index", index}, {"start_ms", start}, {"end_ms", start + 500}, {"text", text}};
}

Json res(uint32_t index, bool matched, double confidence, const std::string& source, int diffs,
         const std::string& corrected = "") {
  Json d = Json::array();
  for (int k = 0; k < diffs; ++k)
    d.push_back(Json{{"diff_type", "replace"}, {"sub_char", ""}, {"src_char", ""}, {"pos_sub", 0}, {"pos_src", 0}, {"hint", ""}});
  return Json{{"index", index}, {"matched", matched}, {"confidence", confidence}, {"source_text", source},
              {"corrected_text", corrected.empty() ? source : corrected}, {"diffs", d}, {"note", ""}};
}

TEST(CheckReview, RowsForUnappliedDifferencesAndUnmatchedLinesOnly) {
  const Json subs = Json::array({sub(1, "今天天汽很好"), sub(2, "我们去公园散布"), sub(3, "广告时间"), sub(4, "今天天气很好")});
  const Json results = Json::array({res(1, true, 0.9, "今天天气很好", 1), res(2, true, 0.6, "我们去公园散步", 1),
                                    res(3, false, 0.1, "", 0, "广告时间"), res(4, true, 1.0, "今天天气很好", 0)});
  const auto rows = build_review(subs, results, {0}, {}, ApplyMode::kHigh);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kind, ReviewKind::kNotApplied);
  EXPECT_EQ(rows[0].index, 2u);
  EXPECT_EQ(rows[0].proposal, "我们去公园散步");
  EXPECT_EQ(rows[0].subtitle_text, "我们去公园散布");
  EXPECT_EQ(rows[0].confidence, 0.6);
  EXPECT_EQ(rows[1].kind, ReviewKind::kUnmatched);
  EXPECT_EQ(rows[1].index, 3u);
  EXPECT_EQ(rows[1].script_text, "");

  // With nothing applied, the confident line needs a human too, and the reason says why.
  const auto none = build_review(subs, results, {}, {}, ApplyMode::kNone);
  ASSERT_EQ(none.size(), 3u);
  EXPECT_EQ(none[0].index, 1u);
  EXPECT_NE(none[0].reason.find("--apply none"), std::string::npos);
}

// Two files joined number their cues 1, 2, 1, 2: what is applied is a place in the list, so the
// second cue 1 still needs review when only the first was applied.
TEST(CheckReview, RepeatedNumbersAreToldApart) {
  const Json subs = Json::array({sub(1, "今天天汽很好"), sub(2, "我们去公园散布"), sub(1, "今天天汽很好"), sub(2, "我们去公园散步")});
  const Json results = Json::array({res(1, true, 0.9, "今天天气很好", 1), res(2, true, 0.9, "我们去公园散步", 1),
                                    res(1, true, 0.9, "今天天气很好", 1), res(2, true, 1.0, "我们去公园散步", 0)});
  auto records = Decode<std::vector<SubtitleResult>>::from(results);
  ASSERT_TRUE(records.ok()) << records.error();
  EXPECT_EQ(select_applied(*records, ApplyMode::kHigh), (std::vector<uint32_t>{0, 1, 2}));
  const auto rows = build_review(subs, results, {0, 1}, {}, ApplyMode::kHigh);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].index, 1u);
  EXPECT_EQ(rows[0].subtitle_text, "今天天汽很好");
}

TEST(CheckReview, UncoveredPassagesFollowTheUnmatchedLines) {
  const Json subs = Json::array({sub(1, "今天天气很好")});
  const Json results = Json::array({res(1, true, 1.0, "今天天气很好", 0)});
  const auto rows = build_review(subs, results, {}, {"这一句完全没有被读出来"}, ApplyMode::kHigh);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, ReviewKind::kUncovered);
  EXPECT_EQ(rows[0].script_text, "这一句完全没有被读出来");
  EXPECT_FALSE(rows[0].index.has_value());
}

TEST(CheckReview, CsvQuotesTextsAndLeavesMissingValuesEmpty) {
  ReviewRow a{ReviewKind::kNotApplied, 12u, 3723004u, 3724000u, "他说\"好\",\n走", "x", "y", 0.675, "r"};
  ReviewRow b{ReviewKind::kUncovered, std::nullopt, std::nullopt, std::nullopt, "", "漏掉的一段", "", std::nullopt, "r2"};
  EXPECT_EQ(review_csv({a, b}),
            "\xEF\xBB\xBF序号,开始时间,结束时间,字幕原文,对应原文,修正建议,置信度,原因\r\n"
            "12,\"01:02:03,004\",\"01:02:04,000\",\"他说\"\"好\"\",\n走\",\"x\",\"y\",0.68,\"r\"\r\n"
            ",\"\",\"\",\"\",\"漏掉的一段\",\"\",,\"r2\"\r\n");
}

// The list beside each corrected file is opened in the same spreadsheets as the CSV report: a
// subtitle, script passage or proposal that reads as a formula is kept as text.
TEST(CheckReview, CsvCellsThatReadAsFormulasAreGuarded) {
  const struct {
    std::string value;
    std::string cell;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"点我\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"点我\"\")\""},
      {"+1", "\"'+1\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\t=1", "\"'\t=1\""},
      {"\r=1", "\"'\r=1\""},
      {"甲=乙", "\"甲=乙\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ReviewRow row{ReviewKind::kNotApplied, 1u, 0u, 1000u, c.value, c.value, c.value, 0.5, c.value};
    const std::string csv = review_csv({row});
    const std::string line = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(line, "1,\"00:00:00,000\",\"00:00:01,000\"," + c.cell + "," + c.cell + "," + c.cell + ",0.50," + c.cell +
                        "\r\n");
  }
}

}  // namespace
}  // namespace lintora::check
