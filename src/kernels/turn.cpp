#include "kernels/turn.hpp"

#include <immintrin.h>

#include <initializer_list>

#include "common/fpenv.hpp"

namespace orbset {

void turn_pairs_ext(float* p, float* q, int count, float c, float s) {
  for (int k = 0; k < count; ++k) {
    const ext pe = p[k], qe = q[k];
    put(p[k], pe * c - qe * s);
    put(q[k], pe * s + qe * c);
  }
}

namespace {

// Four pairs at a time in double precision with AVX2.
//
// Why double gives the bits of the extended formula: the formula rounds the
// exact value v = p c - q s twice, to a 64-bit significand and then to 24
// bits. A product of two 32-bit values has at most 48 significant bits and
// lies far inside the double range, so in double both products are exact and
// their difference h = round53(v) is the only rounding. A midpoint between
// neighbouring 24-bit values has 25 significant bits, so rounding v to 53 or
// to 64 bits may land on a midpoint but never cross one: unless h is itself a
// midpoint, v, round64(v) and h lie strictly on the same side of every
// midpoint and all round to the same 24-bit value, which is what converting
// h to float gives. A group with a lane whose h is a midpoint (the low 29 of
// its 52 fraction bits read 1 then 28 zeros), or whose result would leave the
// normal 32-bit range (non-zero below 2^-126, or 2^127 and above: such a
// store must trap), goes through the extended formula instead. The same
// holds for p s + q c.
__attribute__((target("avx2"))) void turn_pairs_avx2(float* p, float* q, int count, float cf,
                                                     float sf) {
  const __m256d c = _mm256_set1_pd(cf), s = _mm256_set1_pd(sf);
  const __m256d absmask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m256d zero = _mm256_setzero_pd();
  const __m256d tiny = _mm256_set1_pd(0x1p-126), huge = _mm256_set1_pd(0x1p127);
  const __m256i low = _mm256_set1_epi64x(0x1FFFFFFF), mid = _mm256_set1_epi64x(0x10000000);
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256d pd = _mm256_cvtps_pd(_mm_loadu_ps(p + k));
    const __m256d qd = _mm256_cvtps_pd(_mm_loadu_ps(q + k));
    const __m256d x = _mm256_sub_pd(_mm256_mul_pd(pd, c), _mm256_mul_pd(qd, s));
    const __m256d y = _mm256_add_pd(_mm256_mul_pd(pd, s), _mm256_mul_pd(qd, c));
    __m256d bad = zero;
    for (const __m256d h : {x, y}) {
      const __m256d mag = _mm256_and_pd(h, absmask);
      bad = _mm256_or_pd(bad, _mm256_and_pd(_mm256_cmp_pd(mag, tiny, _CMP_LT_OQ),
                                            _mm256_cmp_pd(mag, zero, _CMP_NEQ_OQ)));
      bad = _mm256_or_pd(bad, _mm256_cmp_pd(mag, huge, _CMP_GE_OQ));
      bad = _mm256_or_pd(bad, _mm256_castsi256_pd(_mm256_cmpeq_epi64(
                                  _mm256_and_si256(_mm256_castpd_si256(h), low), mid)));
    }
    if (_mm256_movemask_pd(bad)) {
      turn_pairs_ext(p + k, q + k, 4, cf, sf);
      continue;
    }
    _mm_storeu_ps(p + k, _mm256_cvtpd_ps(x));
    _mm_storeu_ps(q + k, _mm256_cvtpd_ps(y));
  }
  turn_pairs_ext(p + k, q + k, count - k, cf, sf);
}

const bool has_avx2 = __builtin_cpu_supports("avx2");

}  // namespace

void turn_pairs(float* p, float* q, int count, float c, float s) {
  if (has_avx2) return turn_pairs_avx2(p, q, count, c, s);
  turn_pairs_ext(p, q, count, c, s);
}

}  // namespace orbset
