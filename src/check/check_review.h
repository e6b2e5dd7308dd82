// The "needs a human" list of one checked file and its CSV text. Pure functions over JSON records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/table.h"
#include "review/selection.h"

namespace lintora::inline check {

enum class ReviewKind { kNotApplied, kUnmatched, kUncovered, kSilent, kSoundWithoutLine };

struct ReviewRow {
  ReviewKind kind;
  std::optional<uint32_t> index;  // the subtitle's number; none for a script passage
  std::optional<uint64_t> start_ms, end_ms;
  std::string subtitle_text;
  std::string script_text;
  std::string proposal;
  std::optional<double> confidence;
  std::string reason;
};

// Every result not applied that has differences, every unmatched subtitle (both in subtitle order),
// then every uncovered script passage (the texts of the review's unread passages, in script order).
std::vector<ReviewRow> build_review(const Json& subtitles, const Json& results, const std::vector<uint32_t>& applied_positions,
                                    const std::vector<std::string>& uncovered, ApplyMode mode);

// UTF-8 with byte-order mark, CR LF, every text field quoted, header
// 序号,开始时间,结束时间,字幕原文,对应原文,修正建议,置信度,原因.
std::string review_csv(const std::vector<ReviewRow>& rows);

// The rows as JSON objects (keys: kind, index, start, end, subtitle, script, proposal, confidence, reason).
Json review_json(const std::vector<ReviewRow>& rows);

}  // namespace lintora::inline check
