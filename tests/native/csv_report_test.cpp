// CSV report: exact bytes, quoting, missing results, number formats, the write failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/all_commands.h"
#include "app/csv_report.h"
#include "core/command_table.h"
#include "core/os_error.h"
#include "core/report_format.h"
#include "temp_dir.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

// Every report starts with this line: the UTF-8 byte order mark, ten column titles and CRLF, even
// when the report has no rows.
const std::string kHeader = "\xEF\xBB\xBF序号,开始时间,结束时间,字幕原文,对应原文,修正后文本,差异数,是否应用,置信度,备注\r\n";

// The result gets diffs copies of one fixed DiffItem, because the report is expected to show only
// how many diffs there are.
SubtitleResult res(uint32_t index, bool matched, double confidence, std::string source, std::string corrected,
                   size_t diffs, std::string note) {
  // Aggregate order: index, matched, confidence, source, corrected, diffs, note.
  SubtitleResult r{index, matched, confidence, std::move(source), std::move(corrected), {}, std::move(note)};
  r.diffs.resize(diffs, DiffItem{"replace", "a", "b", 0, 0, ""});
  return r;
}

TEST(CsvReport, ExactBytes) {
  const std::vector<Subtitle> subs = {{1, 3723004, 3725000, "在见"}, {2, 0, 999, "他说\"好,的\"\n第二行"}};
  const std::vector<SubtitleResult> results = {res(1, true, 0.8, "再见", "再见", 1, "疑似同音"),
                                               res(2, false, 1, "", "他说\"好,的\"\n第二行", 0, "")};
  const std::string expected = kHeader +
                               "1,\"01:02:03,004\",\"01:02:05,000\",\"在见\",\"再见\",\"再见\",1,true,0.80,\"疑似同音\"\r\n"
                               "2,\"00:00:00,000\",\"00:00:00,999\",\"他说\"\"好,的\"\"\n第二行\",\"\","
                               "\"他说\"\"好,的\"\"\n第二行\",0,false,1.00,\"\"\r\n";
  // 3723004 ms is 1 h (3600000) + 2 min + 3 s + 4 ms, printed as 01:02:03,004. Of {1, 1, 9}, only
  // 1 names a row, so row 2 shows false. Text cells are quoted, with inner quotes doubled and the
  // comma and newline kept inside. Numeric cells stay bare.
  EXPECT_EQ(build_csv_report(subs, results, {1, 1, 9}), expected);
}

// Rows follow the subtitles, so with no subtitles the report is the header alone, whatever results
// are given.
TEST(CsvReport, NoSubtitlesGivesTheHeaderOnly) { EXPECT_EQ(build_csv_report({}, {res(1, true, 1, "", "", 0, "")}, {1}), kHeader); }

TEST(CsvReport, RowsWithoutResult) {
  // Applied but without a result: still false; the subtitle's own text as the corrected text.
  const std::string csv = build_csv_report({{1, 0, 1, "甲"}, {2, 1000, 2000, "乙"}}, {res(1, true, 0.5, "A", "A", 0, "n")}, {2});
  // Row 1 is matched but not applied, so it shows false. Row 2 has no result: empty source, diff
  // count 0 and confidence 0.00.
  EXPECT_EQ(csv, kHeader + "1,\"00:00:00,000\",\"00:00:00,001\",\"甲\",\"A\",\"A\",0,false,0.50,\"n\"\r\n"
                           "2,\"00:00:01,000\",\"00:00:02,000\",\"乙\",\"\",\"乙\",0,false,0.00,\"\"\r\n");
}

TEST(ReportFormat, TimeStamps) {
  struct Case {
    uint64_t ms;
    const char* expected;
  };
  // Hours do not wrap: 360000000 ms is 100 hours. The largest uint64 still formats, with
  // 5124095576030 hours.
  for (const Case& c : {Case{0, "00:00:00,000"}, Case{3723004, "01:02:03,004"}, Case{59999, "00:00:59,999"},
                        Case{360000000, "100:00:00,000"}, Case{18446744073709551615ull, "5124095576030:25:51,615"}}) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(format_time_stamp(c.ms), c.expected);
  }
}

TEST(ReportFormat, FixedRoundsTheExactValueTiesToEven) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  // 0.125 is exact in binary and ties to even, giving 0.12. The doubles nearest 0.675 and 0.005
  // lie just above them, so they round up. 0.25 at one decimal ties to 0.2, and 200/3 gives 66.7.
  for (const Case& c : {Case{0.125, 2, "0.12"}, Case{0.675, 2, "0.68"}, Case{0.8, 2, "0.80"}, Case{1, 2, "1.00"},
                        Case{0.005, 2, "0.01"}, Case{75.0, 1, "75.0"}, Case{200.0 / 3, 1, "66.7"},
                        Case{0.25, 1, "0.2"}, Case{0, 1, "0.0"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(format_fixed(c.value, c.decimals), c.expected);
  }
}

TEST(CsvReport, CommandWritesAndAnswersThePath) {
  const testing::TempDir temp("lintora-csv");
  const std::string& dir = temp.path();
  const CommandTable table = build_command_table();
  AppContext ctx;
  const std::string path = dir + "/报告.csv";
  Json args = {{"subtitles", Json::array()}, {"results", Json::array()}, {"appliedIndices", Json::array()},
               {"path", path}};
  // On success the command answers with the path it wrote.
  auto r = table.call("kv_export_report", args, ctx);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->get<std::string>(), path);
  EXPECT_EQ(read_whole_file(path).value(), kHeader);

  args["path"] = dir + "/missing/报告.csv";
  // A missing parent directory gives the OS message with error number 2 after a Chinese
  // write-failure prefix.
  EXPECT_EQ(table.call("kv_export_report", args, ctx).error(), "写入失败：No such file or directory (os error 2)");
  // appliedIndices is required even when empty.
  args.erase("appliedIndices");
  EXPECT_EQ(table.call("kv_export_report", args, ctx).error(),
            "command kv_export_report missing required key appliedIndices");
}

// What the script does not back comes after the subtitles' rows: ten fields, figures empty, the status in
// the last column; a label that is not a plain number is quoted so it cannot add a column.
TEST(CsvReport, ExtraRowsAfterTheSubtitles) {
  const std::vector<Subtitle> subs = {{1, 0, 1000, "即兴"}};
  const std::vector<SubtitleResult> results = {res(1, false, 0, "", "即兴", 0, "")};
  const std::string table = build_csv_report(subs, results, {});
  // The four texts are label, subtitle text, script text and status. They go to columns 1, 4, 5
  // and 10. The plain number "1" stays bare, while "原文第 2 段" is quoted.
  const std::vector<CsvExtraRow> extra = {{"1", "即兴", "", "原文中找不到位置"},
                                          {"原文第 2 段", "", "没\"人\"读,的", "未被朗读"}};
  EXPECT_EQ(build_csv_report(subs, results, {}, extra),
            table + "1,\"\",\"\",\"即兴\",\"\",\"\",,,,\"原文中找不到位置\"\r\n"
                    "\"原文第 2 段\",\"\",\"\",\"\",\"没\"\"人\"\"读,的\",\"\",,,,\"未被朗读\"\r\n");
  // An empty extra list gives the same bytes as leaving it out.
  EXPECT_EQ(build_csv_report(subs, results, {}, {}), table);
}

TEST(CsvReport, CommandTakesExtraRowsOfFourTexts) {
  const testing::TempDir temp("lintora-csv-extra");
  const std::string dir = temp.path();
  const CommandTable table = build_command_table();
  AppContext ctx;
  const std::string path = dir + "/报告.csv";
  Json args = {{"subtitles", Json::array()}, {"results", Json::array()}, {"appliedIndices", Json::array()},
               {"path", path}, {"extraRows", Json::array({Json::array({"", "", "一段原文", "未被朗读"})})}};
  ASSERT_TRUE(table.call("kv_export_report", args, ctx).ok());
  EXPECT_EQ(read_whole_file(path).value(), kHeader + ",\"\",\"\",\"\",\"一段原文\",\"\",,,,\"未被朗读\"\r\n");
  // A two-string row is rejected, and null behaves as if extraRows were absent.
  args["extraRows"] = Json::array({Json::array({"a", "b"})});
  EXPECT_FALSE(table.call("kv_export_report", args, ctx).ok());
  args["extraRows"] = nullptr;
  ASSERT_TRUE(table.call("kv_export_report", args, ctx).ok());
  EXPECT_EQ(read_whole_file(path).value(), kHeader);
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// Cells a spreadsheet would run as formulas are kept as text with a leading apostrophe.
TEST(CsvReport, FormulaLikeCellsStayText) {
  struct Case {
    const char* text;
    const char* cell;
  };
  // A leading =, +, -, @, tab or carriage return gets an apostrophe inside the quotes. An = later
  // in the text leaves the cell as it is.
  const Case cases[] = {
      {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
      {"+1", "\"'+1\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\""},
      {"\rx", "\"'\rx\""},
      {"a=b", "\"a=b\""},  // only the first character counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // With no results, the corrected column repeats the subtitle text, so both cells show the same
    // guarded form.
    const std::string csv = build_csv_report({{1, 0, 1, c.text}}, {}, {});
    EXPECT_EQ(csv, kHeader + "1,\"00:00:00,000\",\"00:00:00,001\"," + c.cell + ",\"\"," + c.cell + ",0,false,0.00,\"\"\r\n");
  }
}

}  // namespace
}  // namespace lintora
