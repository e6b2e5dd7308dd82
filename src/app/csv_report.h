// The CSV proofreading report: UTF-8 with byte-order mark, CR LF, one row per subtitle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/result.h"

namespace lintora {

// The whole report text (pairing of subtitles and results by position).
std::string build_csv_report(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                             const std::vector<uint32_t>& applied_indices);

// Builds the report and writes it to `path`. Message: "写入失败：{}".
Status export_csv_report(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                         const std::vector<uint32_t>& applied_indices, const std::string& path);

}  // namespace lintora
