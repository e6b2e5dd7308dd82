// The self-contained HTML proofreading report, the same document the page's report module builds
// (tests/data/shared_cases/report_html.json holds a case both produce byte for byte).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "check/table.h"

namespace lintora::inline check {

// `now` is the time shown in the header and footer, already formatted ("2026/8/13 09:05:07").
std::string build_report_html(const Json& subtitles, const Json& results, const std::vector<uint32_t>& applied_positions,
                              const std::string& sub_name, const std::string& format, const std::string& now);

// A time as the report shows it: local year/month/day hour:minute:second, month and day unpadded.
std::string report_now(std::time_t when);

// Percentage with one decimal as the page writes it ("0.0" when the divisor is 0).
std::string report_rate(uint64_t part, uint64_t whole);

}  // namespace lintora::inline check
