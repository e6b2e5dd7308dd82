// Word report: the document text, the summary counts, escaping, and the package's bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/all_commands.h"
#include "app/source_import.h"
#include "core/command_table.h"
#include "core/os_error.h"
#include "docx/docx_report.h"
#include "docx/docx_text.h"
#include "docx/zip_archive.h"
#include "temp_dir.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

// Builds a result with confidence 0.9 and `diffs` copies of one placeholder item. The report shows
// only how many diffs there are, as the sixth cell of a row.
SubtitleResult res(uint32_t index, bool matched, std::string source, std::string corrected, size_t diffs,
                   std::string note) {
  SubtitleResult r{index, matched, 0.9, std::move(source), std::move(corrected), {}, std::move(note)};
  r.diffs.resize(diffs, DiffItem{"replace", "a", "b", 0, 0, ""});
  return r;
}

// Returns the summary text, from its "字幕文件：" label up to the end of that text run. If the label is
// missing, `find` gives npos and `substr` throws std::out_of_range, which fails the test.
std::string summary_of(const std::string& xml) {
  size_t at = xml.find("字幕文件：");
  size_t end = xml.find("</w:t>", at);
  return xml.substr(at, end - at);
}

// Opening markup of one body cell: auto width and empty run properties. Header cells differ by
// carrying <w:b/>, as the expected header in DocumentPart shows.
const char* kRow = R"(<w:tc><w:tcPr><w:tcW w:w="0" w:type="auto"/></w:tcPr><w:p><w:r><w:rPr></w:rPr><w:t xml:space="preserve">)";

// Builds the exact markup of one table row, so a row can be found with `find`. The texts must
// already be escaped the way the document writes them.
std::string cells(std::initializer_list<std::string> texts) {
  std::string out = "<w:tr>";
  for (const auto& t : texts) out += kRow + t + "</w:t></w:r></w:p></w:tc>";
  return out + "</w:tr>";
}

TEST(DocxReport, DocumentPart) {
  // Start 3723004 ms is 1 h 2 min 3 s 4 ms, so the time cell reads 01:02:03,004. The text holds
  // all five XML-special characters: the expected row shows <, >, & and " as entities, while the
  // apostrophe stays as it is.
  const std::string xml = build_docx_document({{3, 3723004, 3724000, "在见 <a> & \"b\" 'c'"}},
                                              {res(3, true, "再见", "再见", 1, "疑似同音")}, {3}, "片头.srt");
  const std::string expected =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
      R"(<w:p><w:pPr><w:jc w:val="center"/><w:spacing w:before="60" w:after="60"/></w:pPr><w:r><w:rPr><w:b/>)"
      R"(</w:rPr><w:t xml:space="preserve">砚川·校对字幕 · 专业校对报告（DOCX）</w:t></w:r></w:p>)"
      R"(<w:p><w:pPr><w:spacing w:before="60" w:after="60"/></w:pPr><w:r><w:rPr></w:rPr><w:t xml:space="preserve">)"
      "字幕文件：片头.srt ｜ 总条数：1 ｜ 已匹配：1 ｜ 含差异：1 ｜ 已应用修正：1 ｜ 匹配率：100.0%"
      R"(</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tr>)"
      R"(<w:tc><w:tcPr><w:tcW w:w="0" w:type="auto"/></w:tcPr><w:p><w:r><w:rPr><w:b/></w:rPr>)"
      R"(<w:t xml:space="preserve">序号</w:t></w:r></w:p></w:tc>)";
  // ASSERT rather than EXPECT, so the row and tail checks do not run against a document whose
  // opening is already wrong.
  ASSERT_EQ(xml.substr(0, expected.size()), expected);
  const std::string row = cells({"3", "01:02:03,004", "在见 &lt;a&gt; &amp; &quot;b&quot; 'c'", "再见", "再见", "1",
                                 "疑似同音"});
  EXPECT_NE(xml.find(row), std::string::npos);
  // The document ends with the last row, the table's close and an empty section-properties
  // element.
  const std::string tail = "</w:tr></w:tbl><w:sectPr/></w:body></w:document>";
  EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail);
}

TEST(DocxReport, SummaryCounts) {
  struct Case {
    const char* name;
    size_t subs;
    size_t matched;
    const char* expected;
  };
  // The match rate is matched over total, to one decimal. Zero subtitles give 0.0% rather than a
  // division by zero, 9 of 12 give 75.0%, and 2 of 3 give 66.666…, rounded to 66.7%.
  const Case cases[] = {
      {"no subtitles", 0, 0, "字幕文件：x ｜ 总条数：0 ｜ 已匹配：0 ｜ 含差异：0 ｜ 已应用修正：0 ｜ 匹配率：0.0%"},
      {"three quarters", 12, 9, "字幕文件：x ｜ 总条数：12 ｜ 已匹配：9 ｜ 含差异：0 ｜ 已应用修正：0 ｜ 匹配率：75.0%"},
      {"two thirds", 3, 2, "字幕文件：x ｜ 总条数：3 ｜ 已匹配：2 ｜ 含差异：0 ｜ 已应用修正：0 ｜ 匹配率：66.7%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Subtitle> subs;
    std::vector<SubtitleResult> results;
    for (size_t i = 0; i < c.subs; ++i) {
      subs.push_back({static_cast<uint32_t>(i + 1), 0, 0, "t"});
      // The first c.matched results are matched. None has diffs or applied indices, so those two
      // counts stay 0 in every case.
      results.push_back(res(static_cast<uint32_t>(i + 1), i < c.matched, "", "", 0, ""));
    }
    const std::string xml = build_docx_document(subs, results, {}, "x");
    EXPECT_EQ(summary_of(xml), c.expected);
    // The first <w:tr> is the header row. A second one, a body row, exists exactly when there are
    // subtitles.
    EXPECT_EQ(xml.find("<w:tr>", xml.find("<w:tr>") + 1) == std::string::npos, c.subs == 0);
  }
}

TEST(DocxReport, AppliedCorrections) {
  // Row 1 applied, row 2 proposes a change that was not applied, row 3 has no result but is applied.
  const std::vector<Subtitle> subs = {{1, 0, 1, "甲"}, {2, 0, 1, "乙"}, {3, 0, 1, "丙"}};
  // Results carry their own numbers: the summary counts those, the table uses the subtitles'.
  const std::vector<SubtitleResult> results = {res(1, true, "A", "A2", 2, ""), res(9, true, "B", "B2", 0, "n")};
  const std::string xml = build_docx_document(subs, results, {1, 3, 9}, "x");
  // Matched is 2 of 3, so 66.7%. Only the result numbered 1 has diffs, so 含差异 is 1.
  EXPECT_EQ(summary_of(xml), "字幕文件：x ｜ 总条数：3 ｜ 已匹配：2 ｜ 含差异：1 ｜ 已应用修正：2 ｜ 匹配率：66.7%");
  EXPECT_NE(xml.find(cells({"1", "00:00:00,000", "甲", "A", "A2", "2", ""})), std::string::npos);
  // Subtitle 2 is not applied, so its corrected cell is empty. It shows the source and note of the
  // second result, although that result is numbered 9.
  EXPECT_NE(xml.find(cells({"2", "00:00:00,000", "乙", "B", "", "0", "n"})), std::string::npos);
  // No result is paired with subtitle 3, so the source cell is empty. Because 3 is applied, the
  // corrected cell falls back to the subtitle's own text.
  EXPECT_NE(xml.find(cells({"3", "00:00:00,000", "丙", "", "丙", "0", ""})), std::string::npos);
}

// Copies the field bytes with `memcpy`, so reading works at any offset, whatever its alignment.
uint16_t u16(const std::string& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
uint32_t u32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(DocxReport, PackageBytes) {
  auto zip = build_docx_report({{1, 0, 1, "甲"}}, {res(1, true, "A", "A", 0, "")}, {1}, "x.srt");
  ASSERT_TRUE(zip.ok()) << zip.error();
  const std::string& b = *zip;
  const std::vector<std::string> names = {"[Content_Types].xml", "_rels/.rels", "word/document.xml"};

  // Local headers, in order: Deflate, 1980-01-01 00:00:00, not encrypted, no extra field.
  size_t at = 0;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // Local file header signature. Offset 6 holds the flags, whose bit 0 marks encryption.
    ASSERT_EQ(u32(b, at), 0x04034b50u);
    EXPECT_EQ(u16(b, at + 6) & 1, 0);
    EXPECT_EQ(u16(b, at + 8), 8);
    EXPECT_EQ(u16(b, at + 10), 0);
    // DOS date 0x0021: year minus 1980 in bits 9–15 is 0, month in bits 5–8 is 1 (0x20), and day
    // in bits 0–4 is 1. Together that is 1980-01-01. The time at offset 10 is 0, meaning midnight.
    EXPECT_EQ(u16(b, at + 12), 0x0021);
    EXPECT_EQ(b.substr(at + 30, u16(b, at + 26)), name);
    EXPECT_EQ(u16(b, at + 28), 0);
    // The next header starts after the 30 fixed bytes, the name, the extra field and the
    // compressed size taken from offset 18. This requires each entry's data to be followed
    // directly by the next header.
    at += 30 + u16(b, at + 26) + u16(b, at + 28) + u32(b, at + 18);
  }
  // Central directory: the same three entries, then the plain end record without comment.
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // Central directory header signature. Its fields sit 4 bytes later than in the local header
    // because of the version-made-by field at offset 4: method at 10, time at 12, date at 14, and
    // the name from offset 46.
    ASSERT_EQ(u32(b, at), 0x02014b50u);
    EXPECT_EQ(u16(b, at + 10), 8);
    EXPECT_EQ(u16(b, at + 12), 0);
    EXPECT_EQ(u16(b, at + 14), 0x0021);
    EXPECT_EQ(b.substr(at + 46, u16(b, at + 28)), name);
    EXPECT_EQ(u16(b, at + 30), 0);  // no extra field, so no ZIP64 field
    EXPECT_EQ(u16(b, at + 32), 0);  // no comment
    at += 46 + u16(b, at + 28) + u16(b, at + 30) + u16(b, at + 32);
  }
  ASSERT_EQ(u32(b, at), 0x06054b50u);  // no ZIP64 end record or locator before it
  // Offset 10 holds the total entry count and offset 20 the comment length. The record is 22
  // bytes, so matching the file size proves nothing follows it.
  EXPECT_EQ(u16(b, at + 10), 3);
  EXPECT_EQ(u16(b, at + 20), 0);
  EXPECT_EQ(at + 22, b.size());

  // The package reads back through the source importer.
  auto text = import_docx(b);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(text->text.substr(0, text->text.find('\n')), "砚川·校对字幕 · 专业校对报告（DOCX）");
}

TEST(DocxReport, CommandWritesAFileOtherReadersAccept) {
  const testing::TempDir temp("lintora-docx");
  const std::string& dir = temp.path();
  // The file name is non-ASCII, so writing to a UTF-8 path is exercised as well.
  const std::string path = dir + "/报告.docx";
  const CommandTable table = build_command_table();
  AppContext ctx;
  // "a<b" must come out escaped, or the XML parse in the Python check fails.
  Json args = Json::parse(R"({"subtitles":[{"index":1,"start_ms":0,"end_ms":5,"text":"a<b"}],
    "results":[{"index":1,"matched":true,"confidence":0.9,"source_text":"a","corrected_text":"a","diffs":[],"note":""}],
    "appliedIndices":[1],"subName":"s.srt"})");
  args["path"] = path;
  auto r = table.call("kv_export_docx_report", args, ctx);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->get<std::string>(), path);

  // Python's zipfile checks every entry's CRC; every part must be well-formed XML.
  if (std::system("python3 -c '' >/dev/null 2>&1") == 0) {
    const std::string check =
        "python3 -c \"import sys, zipfile, xml.dom.minidom as m; z = zipfile.ZipFile(sys.argv[1]); "
        "assert z.testzip() is None; "
        "assert [i.filename for i in z.infolist()] == ['[Content_Types].xml', '_rels/.rels', 'word/document.xml']; "
        "assert all(i.compress_type == 8 and i.date_time == (1980, 1, 1, 0, 0, 0) for i in z.infolist()); "
        "[m.parseString(z.read(n)) for n in z.namelist()]\" '" + path + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
  }

  // The parent directory does not exist, so the write fails with errno 2. The error reads "写入失败："
  // followed by the OS message.
  args["path"] = dir + "/missing/报告.docx";
  EXPECT_EQ(table.call("kv_export_docx_report", args, ctx).error(), "写入失败：No such file or directory (os error 2)");
  // With a required key gone, the table rejects the call before the command runs.
  args.erase("subName");
  EXPECT_EQ(table.call("kv_export_docx_report", args, ctx).error(),
            "command kv_export_docx_report missing required key subName");
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// Control characters XML does not allow become U+FFFD, and the document part parses as XML.
TEST(DocxReport, ControlCharactersGiveWellFormedXml) {
  // The NUL is appended separately because, inside the literal, it would end the C string. Form
  // feed, ESC, NUL, U+FFFE and U+FFFF are each expected as one U+FFFD, and the tab is kept.
  const std::string hostile = std::string("换页\f转义\x1b空") + '\0' + "尾\xEF\xBF\xBE\xEF\xBF\xBF\t制表";
  // A control character is also placed in the result's source and in the file name. The parse
  // below fails if either reaches the document unreplaced.
  const std::string xml = build_docx_document({{1, 0, 1000, hostile}}, {res(1, true, "原文\x01", hostile, 0, "")}, {},
                                              "a\x02.srt");
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_NE(xml.find("换页" + fffd + "转义" + fffd + "空" + fffd + "尾" + fffd + fffd + "\t制表"), std::string::npos);
  testing::TempDir dir;
  const std::string path = dir.file("document.xml");
  ASSERT_TRUE(write_whole_file(path, xml).ok());
  const std::string check = "python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' '" + path + "'";
  // `system` returns 0 only when minidom parses the whole part without error.
  EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace
}  // namespace lintora
