// The CSV proofreading report.
#include "app/csv_report.h"

#include <string_view>
#include <unordered_set>

#include "core/os_error.h"
#include "core/report_format.h"

namespace lintora::inline app {

namespace {

void append_quoted(std::string& out, const std::string& value) { append_csv_cell(out, value); }

// An empty string passes as all digits, so an empty label is written bare and its first cell stays
// empty.
bool all_digits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Ten fields like a subtitle's row; the figures are left empty, the first column is quoted unless it is a
// plain number (so a label can never add a column).
void append_extra_row(std::string& out, const CsvExtraRow& row) {
  if (all_digits(row.label)) out += row.label;
  else append_quoted(out, row.label);
  // Empty quoted start and end times come first. After the script text, an empty quoted corrected
  // text and three bare empty cells fill the difference, applied and confidence columns, so the
  // status lands in the tenth column, the note column.
  out += ",\"\",\"\",";
  append_quoted(out, row.text);
  out += ',';
  append_quoted(out, row.source_text);
  out += ",\"\",,,,";
  append_quoted(out, row.status);
  out += "\r\n";
}

}  // namespace

std::string build_csv_report(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                             const AppliedSet& applied, const std::vector<CsvExtraRow>& extra_rows) {
  // After the UTF-8 byte-order mark, the header names ten columns, the same count that every
  // subtitle row and extra row writes.
  std::string out = "\xEF\xBB\xBF序号,开始时间,结束时间,字幕原文,对应原文,修正后文本,差异数,是否应用,置信度,备注\r\n";
  for (size_t i = 0; i < subtitles.size(); ++i) {
    const Subtitle& s = subtitles[i];
    // When results are shorter than subtitles, the remaining rows fall back to an empty script
    // text, the subtitle's own text as corrected text, 0 differences, not applied, 0.00 confidence
    // and an empty note.
    const SubtitleResult* r = i < results.size() ? &results[i] : nullptr;
    out += std::to_string(s.index);
    out += ',';
    append_quoted(out, format_time_stamp(s.start_ms));
    out += ',';
    append_quoted(out, format_time_stamp(s.end_ms));
    out += ',';
    append_quoted(out, s.text);
    out += ',';
    append_quoted(out, r ? r->source_text : std::string());
    out += ',';
    append_quoted(out, r ? r->corrected_text : s.text);
    out += ',';
    out += std::to_string(r ? r->diffs.size() : 0);
    out += ',';
    // The set is asked with both the position and the subtitle's number, so one call serves a set
    // made from either.
    out += r && applied.has(i, s.index) ? "true" : "false";
    out += ',';
    out += format_fixed(r ? r->confidence : 0.0, 2);
    out += ',';
    append_quoted(out, r ? r->note : std::string());
    out += "\r\n";
  }
  for (const CsvExtraRow& row : extra_rows) append_extra_row(out, row);
  return out;
}

Status export_csv_report(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                         const AppliedSet& applied, const std::string& path,
                         const std::vector<CsvExtraRow>& extra_rows) {
  auto written = write_whole_file(path, build_csv_report(subtitles, results, applied, extra_rows));
  if (!written.ok()) return fail("写入失败：" + written.error());
  return ok_status();
}

}  // namespace lintora::inline app
