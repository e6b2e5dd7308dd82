// The Word proofreading report, assembled from fixed XML pieces and packed with libzip.
#include "docx/docx_report.h"

#include <unordered_set>

#include "core/os_error.h"
#include "core/report_format.h"
#include "docx/zip_archive.h"

namespace lintora::inline docx {

namespace {

constexpr const char* kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

std::string content_types_part() {
  return std::string(kXmlDeclaration) +
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/word/document.xml" )"
         R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
         R"(</Types>)";
}

// The single package relationship, rId1, pointing readers at word/document.xml as the main
// document.
std::string relationships_part() {
  return std::string(kXmlDeclaration) +
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" )"
         R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
         R"(Target="word/document.xml"/>)"
         R"(</Relationships>)";
}

// One paragraph holding one run, with 60 twentieths of a point of spacing before and after; the
// text is escaped here, so callers pass raw text.
void append_paragraph(std::string& out, const std::string& text, bool centred, bool bold) {
  out += "<w:p><w:pPr>";
  if (centred) out += R"(<w:jc w:val="center"/>)";
  out += R"(<w:spacing w:before="60" w:after="60"/></w:pPr><w:r><w:rPr>)";
  if (bold) out += "<w:b/>";
  out += R"(</w:rPr><w:t xml:space="preserve">)";
  out += escape_docx_text(text);
  out += "</w:t></w:r></w:p>";
}

// A table cell of automatic width holding one paragraph and one run; xml:space="preserve" keeps
// leading and trailing spaces of the text.
void append_cell(std::string& out, const std::string& text, bool bold) {
  out += R"(<w:tc><w:tcPr><w:tcW w:w="0" w:type="auto"/></w:tcPr><w:p><w:r><w:rPr>)";
  if (bold) out += "<w:b/>";
  out += R"(</w:rPr><w:t xml:space="preserve">)";
  out += escape_docx_text(text);
  out += "</w:t></w:r></w:p></w:tc>";
}

}  // namespace

std::string escape_docx_text(const std::string& text) {
  std::string out;
  // Escaping never shrinks the text, so its size is a lower bound for the output.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // characters XML 1.0 does not allow (controls other than tab and line ends, U+FFFE, U+FFFF)
    // would make the document unreadable: they become U+FFFD
    const auto b = static_cast<unsigned char>(c);
    // Bytes below 0x20 stand alone in UTF-8, so each such control byte other than tab, LF and CR
    // becomes one U+FFFD; bytes of multi-byte sequences are all 0x80 or above and pass this test.
    if (b < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += "\xEF\xBF\xBD";
      continue;
    }
    // U+FFFE and U+FFFF encode as EF BF BE and EF BF BF; all three bytes are replaced together and
    // the two trailing bytes skipped. Any other byte, valid UTF-8 or not, is copied as it is.
    if (b == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      out += "\xEF\xBF\xBD";
      i += 2;
      continue;
    }
    // The apostrophe stays literal, which element text allows.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Counts are taken over results, but rows over subtitles; a row with no result at its position
// gets an empty source text and note and a diff count of 0.
std::string build_docx_document(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                                const AppliedSet& applied, const std::string& sub_name) {
  uint64_t matched = 0, with_diffs = 0, applied_count = 0;
  for (size_t k = 0; k < results.size(); ++k) {
    const SubtitleResult& r = results[k];
    if (r.matched) ++matched;
    if (!r.diffs.empty()) ++with_diffs;
    // The applied count checks position k together with the result's own number.
    if (applied.has(k, r.index)) ++applied_count;
  }
  const uint64_t total = subtitles.size();
  // The match rate is matched results over subtitles, as a percentage with one decimal: 2 matched
  // of 3 gives 66.666…, printed "66.7"; with no subtitles it is 0.0 rather than a division by
  // zero.
  const double rate = total == 0 ? 0.0 : static_cast<double>(matched) * 100.0 / static_cast<double>(total);

  std::string body;
  append_paragraph(body, "砚川·校对字幕 · 专业校对报告（DOCX）", true, true);
  append_paragraph(body,
                   "字幕文件：" + sub_name + " ｜ 总条数：" + std::to_string(total) +
                       " ｜ 已匹配：" + std::to_string(matched) + " ｜ 含差异：" + std::to_string(with_diffs) +
                       " ｜ 已应用修正：" + std::to_string(applied_count) + " ｜ 匹配率：" + format_fixed(rate, 1) +
                       "%",
                   false, false);

  // Seven bold header cells; each row below appends seven cells in the same order, so the two
  // lists must change together.
  body += R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tr>)";
  for (const char* head : {"序号", "开始时间", "原字幕", "原文依据", "修正后文本", "差异数", "说明"}) {
    append_cell(body, head, true);
  }
  body += "</w:tr>";
  for (size_t i = 0; i < subtitles.size(); ++i) {
    const Subtitle& s = subtitles[i];
    // results may be shorter than subtitles; positions past its end read as nullptr.
    const SubtitleResult* r = i < results.size() ? &results[i] : nullptr;
    const bool is_applied = applied.has(i, s.index);
    body += "<w:tr>";
    append_cell(body, std::to_string(s.index), false);
    append_cell(body, format_time_stamp(s.start_ms), false);
    append_cell(body, s.text, false);
    append_cell(body, r ? r->source_text : std::string(), false);
    // The corrected column is filled only for ticked entries: the result's corrected text, or the
    // subtitle's own text when there is no result; unticked rows leave it empty.
    append_cell(body, is_applied ? (r ? r->corrected_text : s.text) : std::string(), false);
    append_cell(body, std::to_string(r ? r->diffs.size() : 0), false);
    append_cell(body, r ? r->note : std::string(), false);
    body += "</w:tr>";
  }
  body += "</w:tbl>";

  // The empty sectPr gives the single section no page settings of its own.
  return std::string(kXmlDeclaration) +
         R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" + body +
         "<w:sectPr/></w:body></w:document>";
}

Result<std::string> build_docx_report(const std::vector<Subtitle>& subtitles,
                                      const std::vector<SubtitleResult>& results,
                                      const AppliedSet& applied, const std::string& sub_name) {
  // build_zip keeps this order, so the content-types part is the first entry, then the
  // relationships, then the document.
  auto archive = build_zip({
      {"[Content_Types].xml", content_types_part()},
      {"_rels/.rels", relationships_part()},
      {"word/document.xml", build_docx_document(subtitles, results, applied, sub_name)},
  });
  // libzip's text gets a prefix naming the packing step.
  if (!archive.ok()) return fail("打包失败：" + archive.error());
  return archive;
}

Status export_docx_report(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                          const AppliedSet& applied, const std::string& sub_name,
                          const std::string& path) {
  // A packing failure already carries its "打包失败：" prefix and is passed up unchanged; only a write
  // failure is prefixed here.
  LINTORA_TRY(bytes, build_docx_report(subtitles, results, applied, sub_name));
  auto written = write_whole_file(path, bytes);
  if (!written.ok()) return fail("写入失败：" + written.error());
  return ok_status();
}

}  // namespace lintora::inline docx
