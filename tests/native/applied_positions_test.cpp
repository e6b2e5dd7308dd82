// Lists whose numbers repeat (two files joined: 1, 2, 1, 2): a tick belongs to one entry, by its
// position, in the corrected list and in the CSV and Word reports alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/csv_report.h"
#include "docx/docx_report.h"

namespace lintora {
namespace {

struct Joined {
  std::vector<Subtitle> subs;
  std::vector<SubtitleResult> results;
};

Joined joined_files() {
  Joined j;
  const char* texts[] = {"甲一", "甲二", "乙一", "乙二"};
  for (uint32_t k = 0; k < 4; ++k) {
    j.subs.push_back({k % 2 + 1, k * 1000, k * 1000 + 900, std::string(texts[k]) + "错"});
    j.results.push_back({k % 2 + 1, true, 0.9, std::string(texts[k]) + "。", texts[k], {{"delete", "错", "", 6, 0, ""}}, "高置信"});
  }
  return j;
}

TEST(AppliedPositions, SetKeysByPositionOrByNumber) {
  const AppliedSet by_number(std::vector<uint32_t>{1});
  const AppliedSet by_position = AppliedSet::at_positions({0});
  EXPECT_TRUE(by_number.has(0, 1));
  EXPECT_TRUE(by_number.has(2, 1));  // every entry numbered 1
  EXPECT_TRUE(by_position.has(0, 1));
  EXPECT_FALSE(by_position.has(2, 1));
}

TEST(AppliedPositions, CsvReportTicksOnlyThatEntry) {
  const Joined j = joined_files();
  const std::string csv = build_csv_report(j.subs, j.results, AppliedSet::at_positions({0}), {});
  std::vector<std::string> applied_column;
  size_t line_start = csv.find("\r\n") + 2;
  while (line_start < csv.size()) {
    const size_t end = csv.find("\r\n", line_start);
    const std::string line = csv.substr(line_start, end - line_start);
    applied_column.push_back(line.find(",true,") != std::string::npos ? "true" : "false");
    line_start = end + 2;
  }
  EXPECT_EQ(applied_column, (std::vector<std::string>{"true", "false", "false", "false"})) << csv;
}

TEST(AppliedPositions, WordReportShowsOneCorrectionAndCountsOne) {
  const Joined j = joined_files();
  const std::string doc = build_docx_document(j.subs, j.results, AppliedSet::at_positions({0}), "joined.srt");
  EXPECT_NE(doc.find("已应用修正：1 "), std::string::npos);
  // the corrected text column holds 甲一 once, and 乙一 (the third entry, also numbered 1) never
  EXPECT_NE(doc.find("<w:t xml:space=\"preserve\">甲一</w:t>"), std::string::npos) << doc;
  EXPECT_EQ(doc.find("<w:t xml:space=\"preserve\">乙一</w:t>"), std::string::npos) << doc;
}

}  // namespace
}  // namespace lintora
