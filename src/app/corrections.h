// Building the final subtitle list from the accepted corrections.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records.h"

namespace lintora::inline app {

// Each subtitle whose `index` is applied and whose result at the same position is matched takes
// that result's corrected_text; everything else is returned unchanged, in input order.
std::vector<Subtitle> apply_corrections(const std::vector<Subtitle>& subtitles,
                                        const std::vector<SubtitleResult>& results,
                                        const std::vector<uint32_t>& applied_indices);

// The same with membership by list position (from 0) instead of number, for lists where numbers
// repeat (two files joined: 1, 2, 1, 2), where ticking one number would change every cue carrying it.
std::vector<Subtitle> apply_corrections_at(const std::vector<Subtitle>& subtitles,
                                           const std::vector<SubtitleResult>& results,
                                           const std::vector<uint32_t>& applied_positions);

}  // namespace lintora::inline app
