// AVX2 operations on four doubles at once and their 64-bit integer twins, for the table fills built
// for AVX2. Included only by the files compiled for it (the caller checks the machine).
#pragma once

#include <immintrin.h>

namespace lintora::inline align::simd_avx2 {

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
  // [v3, v0, v1, v2]
  static VD rotate(VD v) { return _mm256_permute4x64_pd(v, 0x93); }
  // a with lane 0 taken from b's lane 0
  static VD first_from(VD a, VD b) { return _mm256_blend_pd(a, b, 1); }
  static double last(VD v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(_mm256_extractf128_pd(v, 1), _mm256_extractf128_pd(v, 1))); }
  static long long last_int(VD v) { return _mm256_extract_epi64(ints(v), 3); }
};

}  // namespace lintora::align::simd_avx2
