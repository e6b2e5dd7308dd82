// The lane fill built for SSE4.2 (this file alone is compiled for it; the caller checks the machine).
#include <immintrin.h>

#include "align/dp_lanes.h"

namespace lintora::inline align::dp_lanes {
namespace sse42 {

constexpr int kLanes = 2;
constexpr int kGroups = 4;

struct Ops {
  using VD = __m128d;
  using VI = __m128i;
  static VD set1(double x) { return _mm_set1_pd(x); }
  static VI set1i(long long x) { return _mm_set1_epi64x(x); }
  static VD loadd(const double* p) { return _mm_loadu_pd(p); }
  static void stored(double* p, VD v) { _mm_storeu_pd(p, v); }
  static VI loadi(const long long* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static VD bits(VI v) { return _mm_castsi128_pd(v); }
  static VI ints(VD v) { return _mm_castpd_si128(v); }
  static VI xori(VI a, VI b) { return _mm_xor_si128(a, b); }
  static VI andi(VI a, VI b) { return _mm_and_si128(a, b); }
  static VI subi(VI a, VI b) { return _mm_sub_epi64(a, b); }
  static VD cmpeqi(VI a, VI b) { return bits(_mm_cmpeq_epi64(a, b)); }
  static VD add(VD a, VD b) { return _mm_add_pd(a, b); }
  static VD le(VD a, VD b) { return _mm_cmple_pd(a, b); }
  static VD lt(VD a, VD b) { return _mm_cmplt_pd(a, b); }
  // a when a < b, else b
  static VD min(VD a, VD b) { return _mm_min_pd(a, b); }
  // b where the mask is set, else a
  static VD blend(VD a, VD b, VD mask) { return _mm_blendv_pd(a, b, mask); }
  static int movemask(VD m) { return _mm_movemask_pd(m); }
};

#include "align/dp_lanes.inc"

}  // namespace sse42

size_t width_sse42() { return sse42::kWidth; }
void fill_row_sse42(const Row& row) { sse42::fill(row); }

}  // namespace lintora::align::dp_lanes
