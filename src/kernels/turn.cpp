#include "kernels/turn.hpp"

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "common/cpu.hpp"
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

// Four pairs at a time in double precision with AVX2 and FMA.
//
// Why double gives the bits of the extended formula: the formula rounds the
// exact value v = p c - q s twice, to a 64-bit significand and then to 24
// bits. A product of two 32-bit values has at most 48 significant bits and
// lies far inside the double range, so in double both products are exact,
// and h = fma(p, c, -(q s)) rounds v once, to 53 bits. A midpoint between
// neighbouring 24-bit values has 25 significant bits, so rounding v to 53 or
// to 64 bits may land on a midpoint but never cross one: unless h is itself
// a midpoint, v, round64(v) and h lie strictly on the same side of every
// midpoint and all round to the same 24-bit value, which is what converting
// h to float gives. A pair whose h is a midpoint (the low 29 of its 52
// fraction bits read 1 then 28 zeros) goes through the extended formula
// instead. The same holds for p s + q c.
//
// Traps: the conversion to float overflows or underflows exactly when the
// x87 store of round64(v) would (both detect tininess after rounding, and
// the two roundings agree), so with the caller's sse_traps in force the
// conversion traps where the store would have. Midpoints, the only pairs
// whose roundings differ, never reach the conversion.
constexpr std::uint64_t low29 = 0x1FFFFFFF, midpoint = 0x10000000;

struct group {
  __m256d x, y;    // p c - q s and p s + q c of four pairs, rounded to 53 bits
  bool on_midpoint;  // some lane needs the extended formula
};

__attribute__((target("avx2,fma"))) inline group turn4(const float* p, const float* q, __m256d c,
                                                       __m256d s) {
  const __m256i low = _mm256_set1_epi64x(low29), mid = _mm256_set1_epi64x(midpoint);
  const __m256d pd = _mm256_cvtps_pd(_mm_loadu_ps(p));
  const __m256d qd = _mm256_cvtps_pd(_mm_loadu_ps(q));
  const __m256d x = _mm256_fmsub_pd(pd, c, _mm256_mul_pd(qd, s));
  const __m256d y = _mm256_fmadd_pd(pd, s, _mm256_mul_pd(qd, c));
  const __m256i on_mid =
      _mm256_or_si256(_mm256_cmpeq_epi64(_mm256_and_si256(_mm256_castpd_si256(x), low), mid),
                      _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_castpd_si256(y), low), mid));
  return {x, y, !_mm256_testz_si256(on_mid, on_mid)};
}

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
    if ((std::bit_cast<std::uint64_t>(x) & low29) == midpoint ||
        (std::bit_cast<std::uint64_t>(y) & low29) == midpoint) {
      turn_pairs_ext(p + k, q + k, 1, cf, sf);
      continue;
    }
    p[k] = static_cast<float>(x);
    q[k] = static_cast<float>(y);
  }
}

const bool has_avx2 = cpu().avx2 && cpu().fma;

}  // namespace

void turn_pairs(float* p, float* q, int count, float c, float s) {
  if (has_avx2) return turn_pairs_avx2(p, q, count, c, s);
  turn_pairs_ext(p, q, count, c, s);
}

}  // namespace orbset
