#include <immintrin.h>

#include "common/midpoint.hpp"
#include "kernels/turn.hpp"

namespace orbset {

namespace {

// Four pairs at a time in double precision with AVX2 and FMA.
//
// A product of two 32-bit values has at most 48 significant bits and lies
// far inside the double range, so both products are exact in double and
// h = fma(p, c, -(q s)) rounds p c - q s once, to 53 bits; so does
// fma(p, s, q c) for p s + q c. Converted to float, h gives the bits of the
// extended formula unless it lies on a 24-bit midpoint or is tiny
// (common/midpoint.hpp): a pair on a midpoint goes through the extended
// formula, and a tiny result traps at its conversion, as the x87 store
// would, since the caller runs this only while underflow traps.
struct group {
  __m256d x, y;      // p c - q s and p s + q c of four pairs, rounded to 53 bits
  bool on_midpoint;  // some lane needs the extended formula
};

__attribute__((target("avx2,fma"))) inline group turn4(const float* p, const float* q, __m256d c,
                                                       __m256d s) {
  const __m256d pd = _mm256_cvtps_pd(_mm_loadu_ps(p));
  const __m256d qd = _mm256_cvtps_pd(_mm_loadu_ps(q));
  const __m256d x = _mm256_fmsub_pd(pd, c, _mm256_mul_pd(qd, s));
  const __m256d y = _mm256_fmadd_pd(pd, s, _mm256_mul_pd(qd, c));
  const __m256i on_mid = _mm256_or_si256(midpoint::on_midpoint(x), midpoint::on_midpoint(y));
  return {x, y, !_mm256_testz_si256(on_mid, on_mid)};
}

}  // namespace

__attribute__((target("avx2,fma"))) void turn_pairs_avx2(float* p, float* q, int count, float cf,
                                                         float sf) {
  const __m256d c = _mm256_set1_pd(cf), s = _mm256_set1_pd(sf);
  // A count that is not a multiple of four: the last four pairs are worked
  // out first, from the values before any store, and stored last. The lanes
  // they share with the last full group then receive the same values twice.
  group last{};
  const bool overlap = count > 4 && count % 4 != 0;
  if (overlap) {
    last = turn4(p + count - 4, q + count - 4, c, s);
    if (last.on_midpoint) return turn_pairs_ext(p, q, count, cf, sf);
  }
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const group g = turn4(p + k, q + k, c, s);
    if (g.on_midpoint) {
      turn_pairs_ext(p + k, q + k, 4, cf, sf);
      continue;
    }
    _mm_storeu_ps(p + k, _mm256_cvtpd_ps(g.x));
    _mm_storeu_ps(q + k, _mm256_cvtpd_ps(g.y));
  }
  if (overlap) {
    _mm_storeu_ps(p + count - 4, _mm256_cvtpd_ps(last.x));
    _mm_storeu_ps(q + count - 4, _mm256_cvtpd_ps(last.y));
    return;
  }
  // Fewer than four pairs, one at a time by the same argument.
  const double c1 = cf, s1 = sf;
  for (; k < count; ++k) {
    const double pd = p[k], qd = q[k];
    const double x = __builtin_fma(pd, c1, -(qd * s1));
    const double y = __builtin_fma(pd, s1, qd * c1);
    if (midpoint::on_midpoint(x) || midpoint::on_midpoint(y)) {
      turn_pairs_ext(p + k, q + k, 1, cf, sf);
      continue;
    }
    p[k] = static_cast<float>(x);
    q[k] = static_cast<float>(y);
  }
}

}  // namespace orbset
