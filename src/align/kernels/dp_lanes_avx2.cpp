// The lane fill built for AVX2 (this file alone is compiled for it; the caller checks the machine).
#include "align/kernels/dp_lanes.h"
#include "align/kernels/simd_ops_avx2.h"

namespace lintora::inline align::dp_lanes {
namespace avx2 {

constexpr int kLanes = 4;
constexpr int kGroups = 2;

using Ops = simd_avx2::Ops;

#include "align/kernels/dp_lanes.inc"

}  // namespace avx2

size_t width_avx2() { return avx2::kWidth; }
void fill_row_avx2(const Row& row) { avx2::fill(row); }

}  // namespace lintora::align::dp_lanes
