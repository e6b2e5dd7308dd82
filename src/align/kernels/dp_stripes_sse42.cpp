// The stripe fill built for SSE4.2 (this file alone is compiled for it; the caller checks the machine).
#include "align/kernels/dp_stripes.h"
#include "align/kernels/simd_ops_sse42.h"

namespace lintora::inline align::dp_stripes {
namespace sse42 {

constexpr int kLanes = 2;
constexpr int kMaxGroups = 2;

using Ops = simd_sse42::Ops;

#include "align/kernels/dp_stripes.inc"

}  // namespace sse42

size_t fill_sse42(const Job& job) { return sse42::fill(job); }

}  // namespace lintora::align::dp_stripes
