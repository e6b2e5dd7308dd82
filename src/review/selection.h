// Which corrections are applied by default, and identical proposals grouped so they are decided once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace lintora::inline review {

// Confidence from this value up is high: the chip "高置信" and the default applied set.
inline constexpr double kHighConfidence = 0.8;

// Matched, confidence at least 0.8, at least one difference.
bool default_applied(const SubtitleResult& r);

enum class ApplyMode { kHigh, kAll, kNone };

// The applied results' list positions (from 0; cue numbers may repeat where files were joined): kHigh
// the default rule, kAll every matched result with differences, kNone nothing. In result order.
std::vector<uint32_t> select_applied(const std::vector<SubtitleResult>& results, ApplyMode mode);

// The same subtitle characters replaced by the same script characters in several rows.
struct ProposalGroup {
  std::string key;  // "from→to"
  std::string from, to;
  std::vector<uint32_t> rows;  // result positions, each once
};

// Groups of at least min_count rows, largest first, then by first row.
std::vector<ProposalGroup> proposal_groups(const std::vector<SubtitleResult>& results, size_t min_count = 2);

}  // namespace lintora::inline review
