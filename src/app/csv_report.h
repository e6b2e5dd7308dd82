// The CSV proofreading report: UTF-8 with byte-order mark, CR LF, one row per subtitle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/result.h"

namespace lintora::inline app {

// A row after the subtitles' rows (what the script does not back): a label for the first column (a
// subtitle's number, or empty), the subtitle text, the script text and its own status in the last column.
struct CsvExtraRow {
  std::string label;
  std::string text;
  std::string source_text;
  std::string status;
};

// The whole report text (pairing of subtitles and results by position), then the extra rows; without
// extra rows the text is exactly the subtitles' table.
std::string build_csv_report(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                             const AppliedSet& applied,
                             const std::vector<CsvExtraRow>& extra_rows = {});

// Builds the report and writes it to `path`. Message: "写入失败：{}".
Status export_csv_report(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                         const AppliedSet& applied, const std::string& path,
                         const std::vector<CsvExtraRow>& extra_rows = {});

}  // namespace lintora::inline app
