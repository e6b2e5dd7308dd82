// The lane fill built for AVX2 (this file alone is compiled for it; the caller checks the machine).
#include <immintrin.h>

#include "align/dp_lanes.h"

namespace lintora::inline align::dp_lanes {
namespace avx2 {

constexpr int kLanes = 4;
constexpr int kGroups = 2;

struct Ops {
  using VD = __m256d;
  using VI = __m256i;
  static VD set1(double x) { return _mm256_set1_pd(x); }
  static VI set1i(long long x) { return _mm256_set1_epi64x(x); }
  static VD loadd(const double* p) { return _mm256_loadu_pd(p); }
  static void stored(double* p, VD v) { _mm256_storeu_pd(p, v); }
  static VI loadi(const long long* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static VD bits(VI v) { return _mm256_castsi256_pd(v); }
  static VI ints(VD v) { return _mm256_castpd_si256(v); }
  static VI xori(VI a, VI b) { return _mm256_xor_si256(a, b); }
  static VI andi(VI a, VI b) { return _mm256_and_si256(a, b); }
  static VI subi(VI a, VI b) { return _mm256_sub_epi64(a, b); }
  static VD cmpeqi(VI a, VI b) { return bits(_mm256_cmpeq_epi64(a, b)); }
  static VD add(VD a, VD b) { return _mm256_add_pd(a, b); }
  static VD le(VD a, VD b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static VD lt(VD a, VD b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  // a when a < b, else b
  static VD min(VD a, VD b) { return _mm256_min_pd(a, b); }
  // b where the mask is set, else a
  static VD blend(VD a, VD b, VD mask) { return _mm256_blendv_pd(a, b, mask); }
  static int movemask(VD m) { return _mm256_movemask_pd(m); }
};

#include "align/dp_lanes.inc"

}  // namespace avx2

size_t width_avx2() { return avx2::kWidth; }
void fill_row_avx2(const Row& row) { avx2::fill(row); }

}  // namespace lintora::align::dp_lanes
