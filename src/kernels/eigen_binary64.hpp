// The solver of kernels/eigen.cpp for the portable build: the same steps in
// the same order, every store where the plain form stores, with the angle,
// the pivots and the turns worked out in double precision where a proof
// shows that gives the extended formulas' bits and flags (the angle in
// kernels/angle_binary64.hpp, the pivots and turns below), and by the
// extended formulas everywhere else. So a store that traps traps at the same
// place, and the flags come out the same. Its entries are eigen()
// (kernels/eigen.cpp) in the portable build, and eigen_binary64()
// (kernels/eigen_binary64.cpp) for the tests.
//
// Everything is inlined into those entries, so that a trap shows in the
// signal end's backtrace as a frame of the entry that was called, as in the
// plain form.
#pragma once

#include <bit>
#include <cstdint>

#include "common/arrays.hpp"
#include "common/fpenv.hpp"
#include "common/soft_binary64.hpp"
#include "kernels/angle.hpp"
#include "kernels/angle_binary64.hpp"
#include "kernels/eigen.hpp"
#include "kernels/eigen_steps.hpp"

namespace orbset::binary64 {

// (p, q) <- (p cos - q sin, p sin + q cos), both from the old p: the turn's
// two formulas take double precision by themselves (st_sum_of_products).
[[gnu::always_inline]] inline void turn(float& p, float& q, const angle& t) {
  const float x = st_difference_of_products(p, t.cosx, q, t.sinx);
  q = st_sum_of_products(p, t.sinx, q, t.cosx);
  p = x;
}

// Whether h, a formula's exact value rounded once to 53 bits, converts to
// f as the extended value converts (the argument of soft::products_fast),
// without a flag of its own: h is off every midpoint and f normal, finite
// and at least 2^-125 (so that h is no tiny value rounded up to the
// smallest normal float, which the extended store would find tiny). Zeros
// are the turn's own affair.
[[gnu::always_inline]] inline bool converts(double h, float f) {
  const auto low = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(h));
  const std::uint32_t fe = std::bit_cast<std::uint32_t>(f) & 0x7F800000u;
  return (fe - 0x01000000u < 0x7E800000u) & ((low & 0x1FFFFFFFu) != 0x10000000u);
}

// x is subnormal: its widening raises the denormal flag.
[[gnu::always_inline]] inline bool subnormal(float x) {
  return (std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu) - 1u < 0x007FFFFFu;
}

// Turns count pairs (p[k], q[k]) into (x[k], y[k]) in double precision;
// true where every one converts as the extended formulas do and no
// operand is subnormal. (A NaN or infinite operand makes the first result
// NaN or infinite, as the cosine is never zero.) A pair of zeros turns into
// zeros exactly, their signs as both forms give them; any other zero result
// is left to the extended formulas. One pair at a time: the form turn_run4
// must match.
[[gnu::always_inline]] inline bool turn_run(const float* p, const float* q, float* x, float* y, int count,
                                            double c, double s) {
  bool fine = true;
  for (int k = 0; k < count; ++k) {
    const double pd = p[k], qd = q[k];
    const double xd = pd * c - qd * s, yd = pd * s + qd * c;
    const auto xf = static_cast<float>(xd), yf = static_cast<float>(yd);
    x[k] = xf;
    y[k] = yf;
    const bool zeros = (p[k] == 0.0f) & (q[k] == 0.0f);
    const bool quiet = !(subnormal(p[k]) | subnormal(q[k]));
    fine &= quiet & ((converts(xd, xf) & converts(yd, yf)) | zeros);
  }
  return fine;
}

// The same, four pairs at a time in the compiler's generic vectors (SSE2 on
// x86-64, NEON on aarch64), the tests of converts() and subnormal() lane by
// lane; count a multiple of four.
namespace lanes {
using f4 = float __attribute__((vector_size(16)));
using u4 = std::uint32_t __attribute__((vector_size(16)));
using i4 = std::int32_t __attribute__((vector_size(16)));
using d4 = double __attribute__((vector_size(32)));
using l4 = std::int64_t __attribute__((vector_size(32)));
}  // namespace lanes

[[gnu::always_inline]] inline lanes::i4 bad_lanes(const lanes::d4& h, const lanes::f4& f) {
  using namespace lanes;
  const u4 low = __builtin_convertvector((l4)h, u4);
  const u4 fe = (u4)f & 0x7F800000u;
  return ~((fe - 0x01000000u < 0x7E800000u) & ((low & 0x1FFFFFFFu) != 0x10000000u));
}

[[gnu::always_inline]] inline lanes::i4 subnormal_lanes(const lanes::f4& x) {
  using namespace lanes;
  return ((u4)x & 0x7FFFFFFFu) - 1u < 0x007FFFFFu;
}

[[gnu::always_inline]] inline bool turn_run4(const float* p, const float* q, float* x, float* y, int count,
                                             double c, double s) {
  using namespace lanes;
  i4 bad = {0, 0, 0, 0};
  for (int k = 0; k < count; k += 4) {
    f4 pf, qf;
    __builtin_memcpy(&pf, p + k, sizeof pf);
    __builtin_memcpy(&qf, q + k, sizeof qf);
    const d4 pd = __builtin_convertvector(pf, d4), qd = __builtin_convertvector(qf, d4);
    const d4 xd = pd * c - qd * s, yd = pd * s + qd * c;
    const f4 xf = __builtin_convertvector(xd, f4), yf = __builtin_convertvector(yd, f4);
    __builtin_memcpy(x + k, &xf, sizeof xf);
    __builtin_memcpy(y + k, &yf, sizeof yf);
    const i4 zeros = (pf == 0.0f) & (qf == 0.0f);
    bad |= subnormal_lanes(pf) | subnormal_lanes(qf) | ((bad_lanes(xd, xf) | bad_lanes(yd, yf)) & ~zeros);
  }
  return (bad[0] | bad[1] | bad[2] | bad[3]) == 0;
}

// (alm + alm) sin cos: twice a float times a float, exact in a double and
// in the extended format alike, rounded once by the store.
[[gnu::always_inline]] inline float twice_product(float alm, float sincs) {
  float f;
  if (soft::plain(alm) && soft::plain(sincs) && soft::exact_store((2.0 * alm) * sincs, f)) [[likely]]
    return f;
  return st((ext{alm} + alm) * sincs);
}

// (a b + c d) + e, a b + c d rounded to 64 bits before e is added. Where
// both sums are exact in double precision (TwoSum finds their errors), so
// are the extended ones, and the store rounds the exact value once. Else,
// with P = a b + c d, d1 its double and d the result's: the extended value
// lies within 2^-64 (|P| + |v|) (1 + 2^-63) of the exact v, the double
// within 2^-53 (|P| + |d|), so the two within 2^-52 (|d1| + |d|), which is
// under 2 + 2^(j + 1) units of d's last place when d1 lies in the binade j
// above d's (or lower). Settled where no float and no midpoint lies within
// 3 + 2^(j + 1) units of d.
[[gnu::always_inline]] inline bool sum3_fast(float a, float b, float c, float d, float e, float& f) {
  if (!(soft::plain(a) && soft::plain(b) && soft::plain(c) && soft::plain(d) && soft::plain(e)))
    [[unlikely]]
    return false;
  const double p1 = double{a} * b, p2 = double{c} * d;
  const double d1 = p1 + p2;
  const double r = d1 + e;
  const double b1 = d1 - p1, b2 = r - d1;
  const double err1 = (p1 - (d1 - b1)) + (p2 - b1);
  const double err2 = (d1 - (r - b2)) + (double{e} - b2);
  if (err1 == 0.0 && err2 == 0.0) return soft::exact_store(r, f);
  if (r == 0.0) [[unlikely]]
    return false;
  const int j = (d1 == 0.0 ? 0 : soft::binade(d1) - soft::binade(r));
  if (j > 24) [[unlikely]]
    return false;
  const std::uint64_t m = 3 + (std::uint64_t{2} << (j > 0 ? j : 0));
  return soft::settled(r, m, f);
}

// x = xh + xl exactly, with xh the double sum (TwoSum).
[[gnu::always_inline]] inline double sum_error(double a, double b, double xh) {
  const double bv = xh - a;
  return (a - (xh - bv)) + (b - bv);
}

// x f = ph + pl exactly, for a double x and a float f: x split in two
// halves of at most 26 bits (Veltkamp), each times f exact (50 bits).
[[gnu::always_inline]] inline double product_of(double x, float f, double& pl) {
  const double g = x * 134217729.0;  // 2^27 + 1
  const double hi = g - (g - x), lo = x - hi;
  const double ph_hi = hi * f, ph_lo = lo * f;
  const double ph = ph_hi + ph_lo;
  pl = sum_error(ph_hi, ph_lo, ph);
  return ph;
}

// The residue (all - amm) sin cos + alm (cos^2 - sin^2), which the rotation
// leaves where a(l, m) was: nearly all of its terms cancel, so it must be
// had exactly as the extended form rounds it, five roundings to 64 bits.
// The exact value v, as doubles: A = all - amm = Ah + Al and
// B = cos^2 - sin^2 = Bh + Bl (TwoSum), Ah sin cos = h1 + l1 and
// alm Bh = h2 + l2 (split products).
//
// Where Al, Bl, l1 and l2 are zero, both products are exact doubles, held
// exactly by the extended form too, which rounds their sum once:
// soft::exact_sum_fast. Else, with h1 + h2 = s + e (TwoSum), d is s plus
// the small terms e + l1 + l2 + Al sin cos + alm Bl; with H = |h1| + |h2|,
// those are below 3 2^-53 H together, so d lies within 2^-53 |d| + 2^-100 H
// of v. The extended value lies within 2^-62.9 H + 2^-64 |w| of v (the
// differences and products each within 2^-64 of their values, relative).
// Together under 2 + 2^(j - 8) units of d's last place, where the larger of
// h1 and h2 lies in the binade j above d's: settled where no float and no
// midpoint lies within 3 + 2^(j - 8) units of d.
[[gnu::always_inline]] inline bool residue_fast(float all, float amm, float alm, float sincs, float cosx2,
                                                float sinx2, float& f) {
  if (!(soft::plain(all) && soft::plain(amm) && soft::plain(alm) && soft::plain(sincs) &&
        soft::plain(cosx2) && soft::plain(sinx2))) [[unlikely]]
    return false;
  const double ah = double{all} - amm, al = sum_error(all, -double{amm}, ah);
  const double bh = double{cosx2} - sinx2, bl = sum_error(cosx2, -double{sinx2}, bh);
  double l1, l2;
  const double h1 = product_of(ah, sincs, l1), h2 = product_of(bh, alm, l2);
  if (al == 0.0 && bl == 0.0 && l1 == 0.0 && l2 == 0.0) return soft::exact_sum_fast(h1, h2, f);
  const double s = h1 + h2, e = sum_error(h1, h2, s);
  const double d = s + (((e + l1) + l2) + (al * sincs + bl * alm));
  if (d == 0.0) [[unlikely]]
    return false;
  const int j = soft::binade(__builtin_fabs(h1) > __builtin_fabs(h2) ? h1 : h2) - soft::binade(d);
  if (j > 34) [[unlikely]]
    return false;
  const std::uint64_t m = 3 + (std::uint64_t{1} << (j > 8 ? j - 8 : 0));
  return soft::settled(d, m, f);
}

// The pairs of a rotation in the plain form's order, one at a time.
[[gnu::always_inline]] inline void turns_in_order(vec400& a, vec400& r, int n, int mv, int l, int m,
                                                  const angle& t) {
  for (int i = 1; i <= n; ++i) {
    if (i != l && i != m) {
      const int il = i < l ? i + tri(l) : l + tri(i);
      const int im = i < m ? i + tri(m) : m + tri(i);
      turn(a(il), a(im), t);
    }
    if (mv != 1) turn(r(n * (l - 1) + i), r(n * (m - 1) + i), t);
  }
}

// The same bits: every pair worked out first, stored only when none of them
// raises a flag of its own or traps (inexact is up already, and the angle
// plain). Then the order of the stores shows nowhere; else the pairs are
// turned in order after all, from the values untouched.
[[gnu::always_inline]] inline void turns(vec400& a, vec400& r, int n, int mv, int l, int m, const angle& t) {
  if (soft::inexact_known() && soft::plain(t.cosx) && soft::plain(t.sinx)) [[likely]] {
    const double c = t.cosx, s = t.sinx;
    // Every pair gathered, those of a and then those of r, zeros after them
    // up to a multiple of four (a zero pair turns into zeros, quietly).
    constexpr int most = 2 * nmax + 4;
    float p[most], q[most], x[most], y[most];
    int k = 0;
    for (int i = 1; i <= n; ++i)
      if (i != l && i != m) {
        p[k] = a(i < l ? i + tri(l) : l + tri(i));
        q[k] = a(i < m ? i + tri(m) : m + tri(i));
        ++k;
      }
    float* rl = &r(n * (l - 1) + 1);
    float* rm = &r(n * (m - 1) + 1);
    const int na = k;
    if (mv != 1)
      for (int i = 0; i < n; ++i, ++k) {
        p[k] = rl[i];
        q[k] = rm[i];
      }
    for (int e = k; e % 4 != 0; ++e) p[e] = q[e] = 0.0f;
    if (turn_run4(p, q, x, y, (k + 3) & ~3, c, s)) [[likely]] {
      k = 0;
      for (int i = 1; i <= n; ++i)
        if (i != l && i != m) {
          a(i < l ? i + tri(l) : l + tri(i)) = x[k];
          a(i < m ? i + tri(m) : m + tri(i)) = y[k];
          ++k;
        }
      if (mv != 1)
        for (int i = 0; i < n; ++i) {
          rl[i] = x[na + i];
          rm[i] = y[na + i];
        }
      return;
    }
  }
  turns_in_order(a, r, n, mv, l, m, t);
}

// The rotation of the pair (l, m), as the plain form does it.
[[gnu::always_inline]] inline void rotate(vec400& a, vec400& r, int n, int mv, int l, int m, const angle& t) {
  turns(a, r, n, mv, l, m, t);
  const int ll = l + tri(l), mm = m + tri(m), lm = l + tri(m);
  const float all = a(ll), amm = a(mm), alm = a(lm);
  const float x = twice_product(alm, t.sincs);
  float y, z;
  if (!sum3_fast(all, t.cosx2, amm, t.sinx2, -x, y)) [[unlikely]]
    y = st((ext{all} * t.cosx2 + ext{amm} * t.sinx2) - x);
  if (!sum3_fast(all, t.sinx2, amm, t.cosx2, x, z)) [[unlikely]]
    z = st((ext{all} * t.sinx2 + ext{amm} * t.cosx2) + x);
  float res;
  if (!residue_fast(all, amm, alm, t.sincs, t.cosx2, t.sinx2, res)) [[unlikely]]
    res = st((ext{all} - amm) * t.sincs + ext{alm} * (ext{t.cosx2} - t.sinx2));
  a(lm) = res;
  a(ll) = y;
  a(mm) = z;
}

// One pass over the pairs (l, m), row by row, at threshold thr.
[[gnu::always_inline]] inline int sweep(vec400& a, vec400& r, int n, int mv, float thr) {
  int made = 0;
  for (int l = 1; l < n; ++l)
    for (int m = l + 1; m <= n; ++m) {
      if (less(__builtin_fabsf(a(l + tri(m))), thr)) continue;
      rotate(a, r, n, mv, l, m, angle_of(a, l, m));
      ++made;
    }
  return made;
}

[[gnu::always_inline]] inline void solve(vec400& a, vec400& r, int n, int mv, eigen_counts* counts) {
  eigen_counts c;
  if (mv != 1) eigen_steps::unit_vectors(r, n);
  eigen_steps::levels(a, r, n, mv, c, sweep);
  eigen_steps::sort(a, r, n, mv);
  if (counts) *counts = c;
}

}  // namespace orbset::binary64
