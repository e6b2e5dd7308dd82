// The robust locating mode of an alignment run: global placement, then the shared boundary refinement
// and final matching with the robust cost model.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "align/align_progress.h"
#include "core/records.h"

namespace lintora::inline align {

// One result per subtitle, in the subtitles' order; subtitles that cannot be placed stay unmatched.
std::vector<SubtitleResult> run_robust_align(std::span<const Subtitle> subtitles, std::string_view source,
                                             bool flag_punct, AlignProgress* progress = nullptr);

}  // namespace lintora::inline align
