// The lane fill built for SSE4.2 (this file alone is compiled for it; the caller checks the machine).
#include "align/kernels/dp_lanes.h"
#include "align/kernels/simd_ops_sse42.h"

namespace lintora::inline align::dp_lanes {
namespace sse42 {

constexpr int kLanes = 2;
constexpr int kGroups = 4;

using Ops = simd_sse42::Ops;

#include "align/kernels/dp_lanes.inc"

}  // namespace sse42

size_t width_sse42() { return sse42::kWidth; }
void fill_row_sse42(const Row& row) { sse42::fill(row); }

}  // namespace lintora::align::dp_lanes
