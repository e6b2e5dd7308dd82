// The stripe fill built for AVX2 (this file alone is compiled for it; the caller checks the machine).
#include "align/kernels/dp_stripes.h"
#include "align/kernels/simd_ops_avx2.h"

namespace lintora::inline align::dp_stripes {
namespace avx2 {

constexpr int kLanes = 4;
constexpr int kMaxGroups = 2;  // 8 rows in flight; more gain nothing measurable

using Ops = simd_avx2::Ops;

#include "align/kernels/dp_stripes.inc"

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
