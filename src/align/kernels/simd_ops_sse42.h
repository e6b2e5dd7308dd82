// SSE4.2 operations on two doubles at once and their 64-bit integer twins, for the table fills built
// for SSE4.2. Included only by the files compiled for it (the caller checks the machine).
#pragma once

#include <immintrin.h>

namespace lintora::inline align::simd_sse42 {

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
  // [v1, v0]
  static VD rotate(VD v) { return _mm_shuffle_pd(v, v, 1); }
  // a with lane 0 taken from b's lane 0
  static VD first_from(VD a, VD b) { return _mm_blend_pd(a, b, 1); }
  static double last(VD v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
  static long long last_int(VD v) { return _mm_extract_epi64(ints(v), 1); }
};

}  // namespace lintora::align::simd_sse42
