#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "common/fpenv.hpp"
#include "common/midpoint.hpp"
#include "kernels/angle.hpp"
#include "kernels/angle_formulas.hpp"

namespace orbset {

// Why this gives the bits of angle_ext.
//
// The angle is a chain: x, then y, s, sin and cos, each rounded to 32 bits
// and fed to the next formula. In angle_ext every link is an x87 root or
// quotient followed by a store and a reload; here each is worked out in
// double precision by a quicker route and converted to float, and each
// conversion must give the 32 bits the extended formula gives on the same
// 32-bit inputs. The products sin^2, cos^2 and sin cos are float products,
// exact before their one rounding either way, as in mul().
//
// x = 0.5 (all - amm): the difference of two floats rounded to 53 bits (or
// to 64 in extended precision) and then to 24 is rounded as if once, since
// 53 >= 2 * 24 + 1; halving is exact in both formats. Where the result is
// subnormal the difference has at most 24 significant bits and is exact. So
// the conversion gives the bits of the x87 store, and traps where it does.
//
// y = -+alm / sqrt(alm^2 + x^2) and sin = y / sqrt(2 (1 + s)): a quotient
// by a root, num / sqrt(q), from rsqrt14 and one step. rsqrt14 gives r0
// with |r0 sqrt(q) - 1| < 2^-14; with e = 1 - q r0^2 (|e| < 2^-12.9),
// 1 / sqrt(q) = r0 (1 + e/2 + 3e^2/8 + 5e^3/16 + ...). The step keeps three
// terms: the truncation is below 0.32 |e|^3 < 2^-40.3, and the roundings of
// q (once, by fma from x and the exact alm^2), of e and of the last steps add a few
// units of 2^-53. 2 (1 + s) is exact (s has 24 bits and is 0 or at least
// 2^-12).
//
// s = sqrt(1 - y^2) and cos = sqrt(1 - sin^2): 1 - v^2 rounded once, and
// sqrtsd, which is correctly rounded: within 1.5 units of 2^-53.
//
// So each double result d lies within 2^-40.2 |d| of the exact value of its
// formula, and the extended result within 2^-62 of it. Rounding both to 32
// bits can differ only if a midpoint between neighbouring floats lies
// between them (common/midpoint.hpp). Where d is more than 2^16 units of
// its last bit away from every midpoint (2^16 units are at least
// 2^-37 |d|), every value within the bound rounds as d does, and d is
// converted. Otherwise, about once in 4000 values, the extended formula is
// evaluated after all.
//
// The ranges: y and sin lie in [-1, 1] and may be tiny. Below 2^-120 the
// extended formula takes over, so that subnormal results, whose midpoints
// the test above does not see, and underflows come from the x87 store
// exactly as before, whatever the trap mode; a store there that traps does
// so before anything else happens (settle()). s is 0 or at least 2^-12 and
// cos lies in [0.7, 1], so neither can leave the normal range.

namespace {

// 2^16 units of the last bit are at least 2^-37 |d|, beyond the error bound.
constexpr std::uint64_t margin = std::uint64_t{1} << 16;

// d converts to the float that every value within 2^-37 |d| rounds to.
inline bool clear_of_midpoints(double d) { return midpoint::clear_of_midpoints(d, margin); }

// ... and its magnitude is at least 2^-120 (and finite).
inline bool clear_and_normal(double d) {
  const std::uint64_t biased = (std::bit_cast<std::uint64_t>(d) >> 52) & 0x7FF;
  constexpr std::uint64_t lowest = 1023 - 120;
  return clear_of_midpoints(d) & (biased - lowest < 0x7FF - lowest);
}

// num / sqrt(q) for q > 0 normal, within 2^-40.2 of the exact quotient.
__attribute__((target("avx512f,fma"))) inline double over_root(double num, double q) {
  const __m128d qv = _mm_set_sd(q);
  const double r0 = _mm_cvtsd_f64(_mm_rsqrt14_sd(qv, qv));
  const double e = __builtin_fma(-(q * r0), r0, 1.0);
  const double h = num * r0;
  return __builtin_fma(h * e, __builtin_fma(e, 0.375, 0.5), h);
}

}  // namespace

__attribute__((target("avx512f,fma"))) void angle_avx512(angle& t, const vec400& a, int l, int m) {
  const double all = a(l + tri(l)), amm = a(m + tri(m)), alm = a(l + tri(m));
  // Halving is exact, so 0.5 all - 0.5 amm rounded once is 0.5 (all - amm)
  // rounded once; the terms off the chain from all (the pivot that the
  // rotation before has just stored) are worked out first.
  const auto x = static_cast<float>(__builtin_fma(all, 0.5, -0.5 * amm));

  // The sign goes on alm before the quotient, as in angle_ext.
  static constexpr double flip[2] = {-1.0, 1.0};
  const double xd = x;
  float y;
  const double yd = over_root(flip[x < 0] * alm, __builtin_fma(xd, xd, alm * alm));
  if (__builtin_expect(clear_and_normal(yd), 1)) {
    y = static_cast<float>(yd);
  } else {
    formula::y_of(y, x, static_cast<float>(alm));
    settle();
  }

  const double yy = y;
  float s;
  const double sd = __builtin_sqrt(__builtin_fma(-yy, yy, 1.0));
  if (__builtin_expect(clear_of_midpoints(sd), 1)) {
    s = static_cast<float>(sd);
  } else {
    formula::s_of(s, y);
    settle();
  }

  float sinx;
  const double sind = over_root(yy, __builtin_fma(double{s}, 2.0, 2.0));
  if (__builtin_expect(clear_and_normal(sind), 1)) {
    sinx = static_cast<float>(sind);
  } else {
    formula::sin_of(sinx, y, s);
    settle();
  }

  const float sinx2 = sinx * sinx;
  float cosx;
  const double cosd = __builtin_sqrt(1.0 - double{sinx2});
  if (__builtin_expect(clear_of_midpoints(cosd), 1)) {
    cosx = static_cast<float>(cosd);
  } else {
    formula::cos_of(cosx, sinx2);
    settle();
  }

  t.sinx = sinx;
  t.cosx = cosx;
  t.sinx2 = sinx2;
  t.cosx2 = cosx * cosx;
  t.sincs = sinx * cosx;
  // A trap still pending from the stores of the rotation before this angle
  // fires here, before the rest of that rotation turns pairs with SSE.
  settle();
}

}  // namespace orbset
