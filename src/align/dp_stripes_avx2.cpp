// The stripe fill built for AVX2 (this file alone is compiled for it; the caller checks the machine).
#include <immintrin.h>

#include "align/dp_stripes.h"

namespace lintora::inline align::dp_stripes {
namespace avx2 {

constexpr int kLanes = 4;
constexpr int kMaxGroups = 2;  // 8 rows in flight; more gain nothing measurable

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

#include "align/dp_stripes.inc"

}  // namespace avx2

size_t fill_avx2(const Job& job) { return avx2::fill(job); }

void window_keys_avx2(const char32_t* ch, const uint8_t* homophone, const uint8_t* shape, size_t m, uint64_t* out) {
  // Four characters at a time: loaded in order, reversed, widened to 64-bit lanes and combined.
  const __m128i reverse_bytes = _mm_setr_epi8(3, 2, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    const size_t j = m - 4 - k;  // w[j .. j + 3] become keys k + 3 .. k
    const __m128i c = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ch + j)), 0x1B);
    int h4, s4;
    __builtin_memcpy(&h4, homophone + j, 4);
    __builtin_memcpy(&s4, shape + j, 4);
    const __m128i h = _mm_shuffle_epi8(_mm_cvtsi32_si128(h4), reverse_bytes);
    const __m128i s = _mm_shuffle_epi8(_mm_cvtsi32_si128(s4), reverse_bytes);
    const __m256i key = _mm256_or_si256(_mm256_cvtepu32_epi64(c),
                                        _mm256_or_si256(_mm256_slli_epi64(_mm256_cvtepu8_epi64(h), 32),
                                                        _mm256_slli_epi64(_mm256_cvtepu8_epi64(s), 48)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + kPad + k), key);
  }
  for (; k < m; ++k) {
    const size_t j = m - 1 - k;
    out[kPad + k] = uint64_t{ch[j]} | uint64_t{homophone[j]} << 32 | uint64_t{shape[j]} << 48;
  }
}

}  // namespace lintora::align::dp_stripes
