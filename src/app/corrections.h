// Building the final subtitle list from the accepted corrections.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records.h"

namespace lintora {

// Each subtitle whose `index` is applied and whose result at the same position is matched takes
// that result's corrected_text; everything else is returned unchanged, in input order.
std::vector<Subtitle> apply_corrections(const std::vector<Subtitle>& subtitles,
                                        const std::vector<SubtitleResult>& results,
                                        const std::vector<uint32_t>& applied_indices);

}  // namespace lintora
