// The self-contained HTML proofreading report of one run.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "core/records.h"
#include "review/coverage.h"

namespace lintora::inline review {

struct ReportInput {
  std::span<const Subtitle> subs;
  std::span<const SubtitleResult> results;
  std::vector<uint32_t> applied;  // list positions
  std::vector<UnplacedSubtitle> unplaced;
  std::vector<UnreadPassage> unread;
  std::string sub_name;
  std::string format;
  std::string now;  // the time shown in the header and footer, already formatted ("2026/8/13 09:05:07")
};

std::string build_report_html(const ReportInput& in);

// The two lists of what the script does not back, each a titled table; empty lists leave nothing.
std::string unbacked_html(std::span<const Subtitle> subs, const std::vector<UnplacedSubtitle>& unplaced,
                          const std::vector<UnreadPassage>& unread);

// A time as the report shows it: local year/month/day hour:minute:second, month and day unpadded.
std::string report_now(std::time_t when);

// Percentage with one decimal as the report writes it ("0.0" when the divisor is 0).
std::string report_rate(uint64_t part, uint64_t whole);

}  // namespace lintora::inline review
