// Classification of a full alignment into the difference records the page shows.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "align/kernels/char_align.h"
#include "align/kernels/dp_core.h"
#include "align/normalize.h"
#include "core/records.h"

namespace lintora::inline align {

inline constexpr const char* kHintHomophone = "疑似同音";
inline constexpr const char* kHintShape = "疑似形近";

// One DiffItem per differing op, in op order. sub is the subtitle's normalised text, src the
// source's, run_start the source position where the aligned run begins; flag_punct turns the
// "punct" items on. Under the robust cost model the homophone hint follows the robust test, and
// with flag_punct off inserts and deletes of robust punctuation are left out.
std::vector<DiffItem> build_diffs(std::span<const AlignOp> ops, const NormalizedText& sub, const NormalizedText& src,
                                  size_t run_start, bool flag_punct, CostModel model = CostModel::kExact);

}  // namespace lintora::inline align
