// The solver of kernels/eigen.cpp for up to eight blocks of one order at
// once, each block in one double lane of the AVX-512 registers.
//
// Why every lane gets the bits its block gets alone from eigen_plain:
//
// - The lanes walk the same pairs (l, m) in the same order. A pair is
//   rotated in the lanes whose element reaches that lane's own threshold;
//   the others keep their values (each store blends the two). Nothing a lane
//   computes reads another lane, so each lane sees exactly the rotations its
//   block sees alone, in the same order.
//
// - The lanes go through the threshold levels together: every lane sweeps at
//   its current level until a sweep rotates nothing in any lane. A lane
//   whose sweep rotated nothing sweeps the same matrix at the same threshold
//   again and rotates nothing again, so its extra sweeps change nothing.
//   The norm, the thresholds and the end test are each lane's own: the
//   norm's sum of squares in all lanes at once (each term one rounding of
//   an exact value, as a turn is), the rest one lane at a time with the
//   extended formulas.
//
// - The angle is the chain of kernels/angle_avx512.cpp, lane by lane; the
//   argument there shows that each link, where its double lies clear of the
//   midpoints between floats, converts to the bits of the extended formula.
//   The turns and the pivot formulas are those of the portable build's
//   double form (kernels/eigen_binary64.hpp), with the arguments written
//   there: a turn is one rounding of an exact value, so its double converts
//   as the extended value does unless it is a midpoint itself; the two
//   pivot sums and the residue are worked out with their rounding errors
//   (TwoSum, exact products) and settled where no midpoint lies within
//   their error bound. Only midpoints matter here: inexact is not among the
//   flags a block reports. Where a lane's double settles nothing, that
//   lane's value comes from the extended formula itself.
//
// - The run's stores trap where a result overflows or underflows. Here
//   nothing traps: a lane whose input is not zero or normal, or whose result
//   comes within a factor of two of either end of the float range, is given
//   back unfinished before such a value could reach anything else, and the
//   caller solves that block with eigen(). A block given back by this rule
//   need not trap (the margin is wide on purpose); a block whose run traps
//   or raises a reported flag is always given back. Such a block's values
//   (a subnormal operand, a NaN compared, a store out of range) are the only
//   way its run raises a flag, so a finished lane raised none.
//
// Lanes that rotate nothing at a pair still compute its angle: their
// doubles may be anything (a root of a negative number, a quotient by
// zero), quietly, with every SSE exception masked for the call. The SSE
// control and status register is restored on return, its sticky flags with
// it; the x87 unit only ever works for lanes whose values lie in range.
#include "kernels/eigen_lanes.hpp"

// GCC 12 takes the deliberately undefined pass-through operand inside
// several AVX-512 intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <cstdint>
#include <utility>

#include "common/cpu.hpp"
#include "common/fpenv.hpp"
#include "kernels/angle_formulas.hpp"
#include "kernels/eigen_steps.hpp"

namespace orbset {

#define ORBSET_LANES __attribute__((target("avx512f,avx512vl,fma"), always_inline)) inline
#define ORBSET_LANES_COLD __attribute__((target("avx512f,avx512vl,fma"), noinline, cold))

namespace {

using dv = __m512d;    // one double for each lane
using fv = __m256;     // one float for each lane
using lanes = __mmask8;  // one bit for each lane

constexpr int tri_size = nmax * (nmax + 1) / 2;
constexpr int width = eigen_lane_count;

// The blocks' arrays element by element, the lanes side by side: a[k][j] is
// element k of block j's packed triangle (from 1, as in vec400), r[k][j]
// element k of its vectors.
struct lane_arrays {
  alignas(32) float a[tri_size + 1][width];
  alignas(32) float r[nmax * nmax + 1][width];
  lanes lost = 0;  // the blocks given back
};

// The lanes of a mask, lowest first.
template <class F>
inline void each_lane(lanes mask, F&& f) {
  for (unsigned left = mask; left != 0; left &= left - 1) f(__builtin_ctz(left));
}

// v rounded to 32 bits into f, as st() rounds it, where the store can
// neither overflow nor underflow: v is zero or its magnitude lies in
// [2^-125, 2^127). False, with nothing stored, otherwise.
inline bool store_ordinary(ext v, float& f) {
  const ext m = v < 0 ? -v : v;
  if (m != 0 && !(m >= 0x1p-125L && m < 0x1p127L)) return false;
  f = st(v);
  return true;
}

ORBSET_LANES fv load(const float* p) { return _mm256_load_ps(p); }
ORBSET_LANES dv widen(fv f) { return _mm512_cvtps_pd(f); }
ORBSET_LANES fv narrow(dv d) { return _mm512_cvtpd_ps(d); }
ORBSET_LANES dv splat(double d) { return _mm512_set1_pd(d); }
ORBSET_LANES dv negate(dv d) { return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(d), _mm512_set1_epi64(INT64_MIN))); }
ORBSET_LANES dv magnitude(dv d) { return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(d), _mm512_set1_epi64(INT64_MAX))); }
ORBSET_LANES lanes zero_lanes(dv d) { return _mm512_cmp_pd_mask(d, _mm512_setzero_pd(), _CMP_EQ_OQ); }

// The biased exponent of each lane's double.
ORBSET_LANES __m512i binade(dv d) {
  return _mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(d), 52), _mm512_set1_epi64(0x7FF));
}

// The low 29 fraction bits of each double less their value at a midpoint:
// its distance from the midpoint of its binade, in units of its last bit.
ORBSET_LANES __m512i from_midpoint(dv d) {
  const __m512i low = _mm512_and_si512(_mm512_castpd_si512(d), _mm512_set1_epi64(0x1FFFFFFF));
  return _mm512_sub_epi64(low, _mm512_set1_epi64(0x10000000));
}

// Lanes whose double lies more than margin units of its last bit from
// every midpoint between neighbouring floats (common/midpoint.hpp).
ORBSET_LANES lanes clear_of_midpoints(dv d, __m512i margin) {
  return _mm512_cmpgt_epi64_mask(_mm512_abs_epi64(from_midpoint(d)), margin);
}

// Lanes whose double is not itself a midpoint.
ORBSET_LANES lanes off_midpoint(dv d) {
  return _mm512_cmpneq_epi64_mask(from_midpoint(d), _mm512_setzero_si512());
}

// Lanes whose float is finite with a magnitude of at least 2^-125: a store
// of its value neither overflowed nor came near underflowing.
ORBSET_LANES lanes ordinary(fv f) {
  const __m256i e = _mm256_and_si256(_mm256_castps_si256(f), _mm256_set1_epi32(0x7F800000));
  return _mm256_cmp_epu32_mask(_mm256_sub_epi32(e, _mm256_set1_epi32(0x01000000)),
                               _mm256_set1_epi32(0x7E800000), _MM_CMPINT_LT);
}

// Lanes whose double is zero or has a magnitude in [2^-125, 2^127): a store
// of it neither overflows nor comes near underflowing. Asked of the double,
// not its float, which is zero for a nonzero double far below the range.
ORBSET_LANES lanes zero_or_ordinary(dv d) {
  const __m512i b = _mm512_and_si512(_mm512_castpd_si512(d), _mm512_set1_epi64(INT64_MAX));
  constexpr long long low = 0x3820000000000000, high = 0x47E0000000000000;  // 2^-125, 2^127
  return _mm512_cmpeq_epi64_mask(b, _mm512_setzero_si512()) |
         _mm512_cmplt_epu64_mask(_mm512_sub_epi64(b, _mm512_set1_epi64(low)), _mm512_set1_epi64(high - low));
}

// Lanes whose double is finite with a magnitude of at least 2^-120, the
// range in which the angle's quick links stand (kernels/angle_avx512.cpp).
ORBSET_LANES lanes at_least_2_120(dv d) {
  constexpr long long lowest = 1023 - 120;
  return _mm512_cmplt_epu64_mask(_mm512_sub_epi64(binade(d), _mm512_set1_epi64(lowest)),
                                 _mm512_set1_epi64(0x7FF - lowest));
}

// The rounding error of a sum x = a + b rounded once (TwoSum).
ORBSET_LANES dv sum_error(dv a, dv b, dv x) {
  const dv bv = _mm512_sub_pd(x, a);
  return _mm512_add_pd(_mm512_sub_pd(a, _mm512_sub_pd(x, bv)), _mm512_sub_pd(b, bv));
}

// ---------------------------------------------------------------------------
// The angle.

struct lane_angle {
  fv sinx, cosx, sinx2, cosx2, sincs;
};

// num / sqrt(q) within 2^-40.2 of the exact quotient, for q > 0 normal: the
// over_root of kernels/angle_avx512.cpp, lane by lane.
ORBSET_LANES dv over_root(dv num, dv q) {
  const dv r0 = _mm512_rsqrt14_pd(q);
  const dv e = _mm512_fnmadd_pd(_mm512_mul_pd(q, r0), r0, splat(1.0));
  const dv h = _mm512_mul_pd(num, r0);
  return _mm512_fmadd_pd(_mm512_mul_pd(h, e), _mm512_fmadd_pd(e, splat(0.375), splat(0.5)), h);
}

// The margin of the angle's links: 2^16 units of the last bit.
ORBSET_LANES __m512i angle_margin() { return _mm512_set1_epi64(1 << 16); }

// A link whose double did not settle, in the lanes of fix, by its extended
// formula link(out, u, v): where in_range has the lane, the link's range,
// which the formula's store cannot leave; elsewhere the lane is lost. Links
// of one operand take u and leave v unused.
using link_formula = void (*)(float& out, float u, float v);

ORBSET_LANES_COLD fv unsettled_link(lane_arrays& s, link_formula link, lanes fix, lanes in_range, fv value, fv u,
                                    fv v) {
  fix &= static_cast<lanes>(~s.lost);
  alignas(32) float out[width], uv[width], vv[width];
  _mm256_store_ps(out, value);
  _mm256_store_ps(uv, u);
  _mm256_store_ps(vv, v);
  each_lane(fix, [&](int k) {
    if (in_range & (1u << k))
      link(out[k], uv[k], vv[k]);
    else
      s.lost |= static_cast<lanes>(1u << k);
  });
  settle();
  return load(out);
}

void y_link(float& y, float x, float alm) { formula::y_of(y, x, alm); }
void s_link(float& s, float y, float) { formula::s_of(s, y); }
void sin_link(float& sinx, float y, float s) { formula::sin_of(sinx, y, s); }
void cos_link(float& cosx, float sinx2, float) { formula::cos_of(cosx, sinx2); }

// The angles of the pair (l, m) in the lanes of rot.
ORBSET_LANES lane_angle angle_of(lane_arrays& s, int l, int m, lanes rot) {
  const fv allf = load(s.a[l + tri(l)]), ammf = load(s.a[m + tri(m)]), almf = load(s.a[l + tri(m)]);
  const dv all = widen(allf), amm = widen(ammf), alm = widen(almf);

  // x = 0.5 (all - amm), rounded as if once. A tiny x would trap its store.
  const dv xh = _mm512_fmadd_pd(all, splat(0.5), _mm512_mul_pd(amm, splat(-0.5)));
  const fv x = narrow(xh);
  s.lost |= static_cast<lanes>(rot & ~zero_or_ordinary(xh));

  // y = -+alm / sqrt(alm^2 + x^2), the sign on alm before the quotient.
  const dv xd = widen(x);
  const lanes x_negative = _mm256_cmp_ps_mask(x, _mm256_setzero_ps(), _CMP_LT_OQ);
  const dv num = _mm512_mask_blend_pd(x_negative, negate(alm), alm);
  const dv yd = over_root(num, _mm512_fmadd_pd(xd, xd, _mm512_mul_pd(alm, alm)));
  fv y = narrow(yd);
  const lanes y_range = at_least_2_120(yd);
  lanes fix = rot & ~(clear_of_midpoints(yd, angle_margin()) & y_range);
  if (fix) [[unlikely]]
    y = unsettled_link(s, y_link, fix, y_range, y, x, almf);

  // s = sqrt(1 - y^2): 0 or at least 2^-12.
  const dv yy = widen(y);
  const dv sd = _mm512_sqrt_pd(_mm512_fnmadd_pd(yy, yy, splat(1.0)));
  fv sv = narrow(sd);
  fix = rot & ~clear_of_midpoints(sd, angle_margin());
  if (fix) [[unlikely]]
    sv = unsettled_link(s, s_link, fix, fix, sv, y, y);

  // sin = y / sqrt(2 (1 + s)).
  const dv sind = over_root(yy, _mm512_fmadd_pd(widen(sv), splat(2.0), splat(2.0)));
  fv sinx = narrow(sind);
  const lanes sin_range = at_least_2_120(sind);
  fix = rot & ~(clear_of_midpoints(sind, angle_margin()) & sin_range);
  if (fix) [[unlikely]]
    sinx = unsettled_link(s, sin_link, fix, sin_range, sinx, y, sv);

  // sin^2 is a product of floats, rounded once either way; so are cos^2 and
  // sin cos. Only sin^2 can leave the range (cos lies in [0.7, 1]).
  lane_angle t;
  t.sinx = sinx;
  t.sinx2 = _mm256_mul_ps(sinx, sinx);
  s.lost |= static_cast<lanes>(rot & ~ordinary(t.sinx2));

  // cos = sqrt(1 - sin^2).
  const dv cosd = _mm512_sqrt_pd(_mm512_sub_pd(splat(1.0), widen(t.sinx2)));
  t.cosx = narrow(cosd);
  fix = rot & ~clear_of_midpoints(cosd, angle_margin());
  if (fix) [[unlikely]]
    t.cosx = unsettled_link(s, cos_link, fix, fix, t.cosx, t.sinx2, t.sinx2);
  t.cosx2 = _mm256_mul_ps(t.cosx, t.cosx);
  t.sincs = _mm256_mul_ps(t.sinx, t.cosx);
  return t;
}

// ---------------------------------------------------------------------------
// The turns.

// A turned double's magnitude, as the integer of its bits, less one: a
// zero becomes the largest integer. The least of these over a rotation's
// turns tells whether some store could underflow (a double below 2^-125,
// and not zero), with one test at the rotation's end rather than one for
// each turn. No turn can overflow: the norm's store bounds every coupling
// below 2^64 at the start, a rotation keeps the size of each turned pair
// of couplings, and the vectors' elements stay near 1 or below.
ORBSET_LANES __m512i size_less_one(dv d) {
  return _mm512_sub_epi64(_mm512_and_si512(_mm512_castpd_si512(d), _mm512_set1_epi64(INT64_MAX)),
                          _mm512_set1_epi64(1));
}

// The lanes of rot where the least size_less_one() of a rotation's turns
// says some result was tiny.
ORBSET_LANES lanes tiny_lanes(__m512i least, lanes rot) {
  constexpr long long tiny = 0x3820000000000000;  // 2^-125
  return _mm512_mask_cmplt_epu64_mask(rot, least, _mm512_set1_epi64(tiny - 1));
}

// A value no size_less_one() exceeds, to start the least of a rotation's.
ORBSET_LANES __m512i no_size() { return _mm512_set1_epi64(-1); }

// The lanes of mid, where a turned double is a midpoint: a double that is
// the exact value stands (both forms round the same midpoint to even);
// where it is not, the lane's pair is turned by the extended formulas.
ORBSET_LANES_COLD void turns_on_midpoints(fv& xf, fv& yf, fv pf, fv qf, dv c, dv sn, dv xd, dv yd, lanes mid) {
  const dv pd = widen(pf), qd = widen(qf);
  const dv pc = _mm512_mul_pd(pd, c), qs = _mm512_mul_pd(qd, sn);
  const dv ps = _mm512_mul_pd(pd, sn), qc = _mm512_mul_pd(qd, c);
  const auto x_rounded = static_cast<lanes>(~zero_lanes(sum_error(pc, negate(qs), xd)));
  const auto y_rounded = static_cast<lanes>(~zero_lanes(sum_error(ps, qc, yd)));
  const auto redo = static_cast<lanes>(mid & ((~off_midpoint(xd) & x_rounded) | (~off_midpoint(yd) & y_rounded)));
  if (!redo) return;
  alignas(32) float x[width], y[width], p[width], q[width];
  alignas(64) double cv[width], sv[width];
  _mm256_store_ps(x, xf);
  _mm256_store_ps(y, yf);
  _mm256_store_ps(p, pf);
  _mm256_store_ps(q, qf);
  _mm512_store_pd(cv, c);
  _mm512_store_pd(sv, sn);
  each_lane(redo, [&](int k) {
    const auto ck = static_cast<float>(cv[k]), sk = static_cast<float>(sv[k]);
    // A store out of range leaves the double's float, whose tininess the
    // caller finds.
    store_ordinary(ext{p[k]} * ck - ext{q[k]} * sk, x[k]);
    store_ordinary(ext{p[k]} * sk + ext{q[k]} * ck, y[k]);
  });
  xf = load(x);
  yf = load(y);
}

// (p, q) <- (p cos - q sin, p sin + q cos) in the lanes of rot, each
// double's size_less_one() taken into least; lanes already lost are never
// turned by the extended formulas, whatever their values hold. Each formula
// is one exact value rounded once, to 53 bits here (both products of floats
// are exact) and to 64 in the extended form, so the floats agree unless the
// double is a midpoint. Zeros come out signed as in the extended form: both
// round the same exact value.
ORBSET_LANES void turn(float* p, float* q, dv c, dv sn, lanes rot, lanes lost, __m512i& least) {
  const fv pf = load(p), qf = load(q);
  const dv pd = widen(pf), qd = widen(qf);
  const dv xd = _mm512_fmsub_pd(pd, c, _mm512_mul_pd(qd, sn));
  const dv yd = _mm512_fmadd_pd(pd, sn, _mm512_mul_pd(qd, c));
  fv xf = narrow(xd), yf = narrow(yd);
  // Zero in a lane where either double is a midpoint.
  const __m512i low = _mm512_set1_epi64(0x1FFFFFFF), tie = _mm512_set1_epi64(0x10000000);
  const __m512i off = _mm512_min_epu64(_mm512_xor_si512(_mm512_and_si512(_mm512_castpd_si512(xd), low), tie),
                                       _mm512_xor_si512(_mm512_and_si512(_mm512_castpd_si512(yd), low), tie));
  const lanes mid = _mm512_mask_cmpeq_epi64_mask(rot, off, _mm512_setzero_si512());
  if (mid) [[unlikely]]
    turns_on_midpoints(xf, yf, pf, qf, c, sn, xd, yd, static_cast<lanes>(mid & ~lost));
  _mm256_store_ps(p, _mm256_mask_blend_ps(rot, pf, xf));
  _mm256_store_ps(q, _mm256_mask_blend_ps(rot, qf, yf));
  least = _mm512_min_epu64(least, _mm512_min_epu64(size_less_one(xd), size_less_one(yd)));
}

// ---------------------------------------------------------------------------
// The pivots.

// (a b + c d) + e in the lanes, a b + c d rounded before e is added, as
// sum3_fast settles it (kernels/eigen_binary64.hpp); unsettled gets the
// lanes it does not settle.
ORBSET_LANES fv sum3(dv a, dv b, dv c, dv d, dv e, lanes& unsettled) {
  const dv p1 = _mm512_mul_pd(a, b), p2 = _mm512_mul_pd(c, d);
  const dv d1 = _mm512_add_pd(p1, p2);
  const dv r = _mm512_add_pd(d1, e);
  const dv err1 = sum_error(p1, p2, d1), err2 = sum_error(d1, e, r);
  const fv f = narrow(r);
  const lanes exact = zero_lanes(err1) & zero_lanes(err2);
  // Both sums exact: the store rounds the exact value once.
  const lanes exact_fine = exact & (ordinary(f) | zero_lanes(r));
  // Else d1 lies j binades above r (0 where d1 is zero); the double and the
  // extended value are within 3 + 2^(j + 1) units of r's last bit.
  __m512i j = _mm512_sub_epi64(binade(d1), binade(r));
  j = _mm512_mask_mov_epi64(j, zero_lanes(d1), _mm512_setzero_si512());
  const __m512i margin = _mm512_add_epi64(
      _mm512_set1_epi64(3), _mm512_sllv_epi64(_mm512_set1_epi64(2), _mm512_max_epi64(j, _mm512_setzero_si512())));
  const lanes near_fine = ~exact & ~zero_lanes(r) & _mm512_cmple_epi64_mask(j, _mm512_set1_epi64(24)) &
                          clear_of_midpoints(r, margin) & ordinary(f);
  unsettled = static_cast<lanes>(~(exact_fine | near_fine));
  return f;
}

// The residue (all - amm) sin cos + alm (cos^2 - sin^2) in the lanes, as
// residue_fast settles it (kernels/eigen_binary64.hpp); unsettled gets the
// lanes it does not settle.
ORBSET_LANES fv residue(dv all, dv amm, dv alm, dv sincs, dv cosx2, dv sinx2, lanes& unsettled) {
  const dv ah = _mm512_sub_pd(all, amm), al = sum_error(all, negate(amm), ah);
  const dv bh = _mm512_sub_pd(cosx2, sinx2), bl = sum_error(cosx2, negate(sinx2), bh);
  const dv h1 = _mm512_mul_pd(ah, sincs), l1 = _mm512_fmsub_pd(ah, sincs, h1);
  const dv h2 = _mm512_mul_pd(bh, alm), l2 = _mm512_fmsub_pd(bh, alm, h2);
  const dv sm = _mm512_add_pd(h1, h2), e = sum_error(h1, h2, sm);
  // Both products and differences exact: the extended form rounds their sum
  // once, and so does sm.
  const lanes exact = zero_lanes(al) & zero_lanes(bl) & zero_lanes(l1) & zero_lanes(l2);
  const dv small = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(e, l1), l2),
                                 _mm512_add_pd(_mm512_mul_pd(al, sincs), _mm512_mul_pd(bl, alm)));
  const dv d = _mm512_add_pd(sm, small);
  const dv v = _mm512_mask_blend_pd(exact, d, sm);
  const fv f = narrow(v);
  const lanes exact_fine = exact & ((off_midpoint(sm) & ordinary(f)) | zero_lanes(sm));
  // Else the larger of h1 and h2 lies j binades above d; the double and the
  // extended value are within 3 + 2^(j - 8) units of d's last bit.
  const __m512i j = _mm512_sub_epi64(binade(_mm512_max_pd(magnitude(h1), magnitude(h2))), binade(d));
  const __m512i shift = _mm512_max_epi64(_mm512_sub_epi64(j, _mm512_set1_epi64(8)), _mm512_setzero_si512());
  const __m512i margin = _mm512_add_epi64(_mm512_set1_epi64(3), _mm512_sllv_epi64(_mm512_set1_epi64(1), shift));
  const lanes near_fine = ~exact & ~zero_lanes(d) & _mm512_cmple_epi64_mask(j, _mm512_set1_epi64(34)) &
                          clear_of_midpoints(d, margin) & ordinary(f);
  unsettled = static_cast<lanes>(~(exact_fine | near_fine));
  return f;
}

// A pivot formula of the lanes of fix by the extended formula, or the lane
// lost where its store would leave the range. which: 0 for x, 1 for the
// pivot at (l, l), 2 for the one at (m, m), 3 for the residue.
ORBSET_LANES_COLD fv unsettled_pivot(lane_arrays& s, int which, lanes fix, fv value, fv allv, fv ammv, fv almv,
                                     fv xv, const lane_angle& t) {
  fix &= static_cast<lanes>(~s.lost);
  alignas(32) float out[width], all[width], amm[width], alm[width], x[width], sincs[width], cosx2[width],
      sinx2[width];
  _mm256_store_ps(out, value);
  _mm256_store_ps(all, allv);
  _mm256_store_ps(amm, ammv);
  _mm256_store_ps(alm, almv);
  _mm256_store_ps(x, xv);
  _mm256_store_ps(sincs, t.sincs);
  _mm256_store_ps(cosx2, t.cosx2);
  _mm256_store_ps(sinx2, t.sinx2);
  each_lane(fix, [&](int k) {
    ext v;
    switch (which) {
      case 0: v = (ext{alm[k]} + alm[k]) * sincs[k]; break;
      case 1: v = (ext{all[k]} * cosx2[k] + ext{amm[k]} * sinx2[k]) - x[k]; break;
      case 2: v = (ext{all[k]} * sinx2[k] + ext{amm[k]} * cosx2[k]) + x[k]; break;
      default: v = (ext{all[k]} - amm[k]) * sincs[k] + ext{alm[k]} * (ext{cosx2[k]} - sinx2[k]); break;
    }
    if (!store_ordinary(v, out[k])) s.lost |= static_cast<lanes>(1u << k);
  });
  return load(out);
}

// The new a(l, l), a(m, m) and a(l, m) in the lanes of rot, from their
// values before the rotation.
ORBSET_LANES void pivots(lane_arrays& s, int l, int m, const lane_angle& t, lanes rot) {
  float* pll = s.a[l + tri(l)];
  float* pmm = s.a[m + tri(m)];
  float* plm = s.a[l + tri(m)];
  const fv allf = load(pll), ammf = load(pmm), almf = load(plm);
  const dv all = widen(allf), amm = widen(ammf), alm = widen(almf);
  const dv sincs = widen(t.sincs), cosx2 = widen(t.cosx2), sinx2 = widen(t.sinx2);

  // (alm + alm) sin cos: exact in a double, rounded once.
  fv x = narrow(_mm512_mul_pd(_mm512_add_pd(alm, alm), sincs));
  lanes fix = rot & ~ordinary(x);
  if (fix) [[unlikely]]
    x = unsettled_pivot(s, 0, fix, x, allf, ammf, almf, x, t);
  const dv xd = widen(x);

  fv y = sum3(all, cosx2, amm, sinx2, negate(xd), fix);
  fix &= rot;
  if (fix) [[unlikely]]
    y = unsettled_pivot(s, 1, fix, y, allf, ammf, almf, x, t);
  fv z = sum3(all, sinx2, amm, cosx2, xd, fix);
  fix &= rot;
  if (fix) [[unlikely]]
    z = unsettled_pivot(s, 2, fix, z, allf, ammf, almf, x, t);
  fv res = residue(all, amm, alm, sincs, cosx2, sinx2, fix);
  fix &= rot;
  if (fix) [[unlikely]]
    res = unsettled_pivot(s, 3, fix, res, allf, ammf, almf, x, t);

  // The residue stays in the matrix and is tested like any other element.
  _mm256_store_ps(plm, _mm256_mask_blend_ps(rot, almf, res));
  _mm256_store_ps(pll, _mm256_mask_blend_ps(rot, allf, y));
  _mm256_store_ps(pmm, _mm256_mask_blend_ps(rot, ammf, z));
}

// ---------------------------------------------------------------------------
// Rotations, sweeps and levels.

// A rotation of the pair (l, m) in the lanes of rot, in three parts, as the
// scheduled solver splits it (kernels/eigen_avx2.hpp): every turn and the
// pivots are independent of one another, so only the order in which each
// element sees the rotations matters, and the next pair's angle can start
// as soon as the values it reads are final.
struct lane_rotation {
  int l = 0, m = 0;
  lanes rot = 0;
  lane_angle t;
  dv c, sn;
};

// The first part: the pivots, and the pairs below both pivots, (l, i) and
// (m, i) for i > m. After it, row l beyond m and the pivots hold their
// values after this rotation.
ORBSET_LANES void rotate_near(lane_arrays& s, int n, const lane_rotation& q) {
  pivots(s, q.l, q.m, q.t, q.rot);
  __m512i least = no_size();
  for (int i = q.m + 1; i <= n; ++i) turn(s.a[q.l + tri(i)], s.a[q.m + tri(i)], q.c, q.sn, q.rot, s.lost, least);
  s.lost |= tiny_lanes(least, q.rot);
}

// The second part: the pairs between the pivots, (l, i) along row l and
// (i, m) down column m for l < i < m.
ORBSET_LANES void rotate_between(lane_arrays& s, const lane_rotation& q) {
  __m512i least = no_size();
  for (int i = q.l + 1; i < q.m; ++i) turn(s.a[q.l + tri(i)], s.a[i + tri(q.m)], q.c, q.sn, q.rot, s.lost, least);
  s.lost |= tiny_lanes(least, q.rot);
}

// The third part: the pairs above both pivots, (i, l) and (i, m) for i < l,
// and columns l and m of the vectors. The sweep reads none of them later in
// the same pass.
ORBSET_LANES void rotate_far(lane_arrays& s, int n, const lane_rotation& q) {
  __m512i least = no_size();
  for (int i = 1; i < q.l; ++i) turn(s.a[i + tri(q.l)], s.a[i + tri(q.m)], q.c, q.sn, q.rot, s.lost, least);
  float(*rl)[width] = &s.r[n * (q.l - 1) + 1];
  float(*rm)[width] = &s.r[n * (q.m - 1) + 1];
  for (int i = 0; i < n; ++i) turn(rl[i], rm[i], q.c, q.sn, q.rot, s.lost, least);
  s.lost |= tiny_lanes(least, q.rot);
}

// The angle of the pair (l, m) in the lanes of rot. Lanes already lost may
// be among them: they turn what they hold, harmlessly.
ORBSET_LANES void start_rotation(lane_arrays& s, lane_rotation& q, int l, int m, lanes rot) {
  q.l = l;
  q.m = m;
  q.t = angle_of(s, l, m, rot);
  q.rot = rot;
  q.c = widen(q.t.cosx);
  q.sn = widen(q.t.sinx);
}

// Moves m along row l to the first pair at or after it that some lane of
// active rotates at its threshold, with those lanes in rot; false when the
// row has none left.
ORBSET_LANES bool in_row(const lane_arrays& s, int n, fv thr, lanes active, int l, int& m, lanes& rot) {
  const fv magnitude_bits = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  for (; m <= n; ++m) {
    const fv alm = _mm256_and_ps(load(s.a[l + tri(m)]), magnitude_bits);
    rot = static_cast<lanes>(active & _mm256_cmp_ps_mask(alm, thr, _CMP_GE_OQ));
    if (rot) return true;
  }
  return false;
}

// The same for the whole rest of the pass, from (l, m) on.
ORBSET_LANES bool next_pair(const lane_arrays& s, int n, fv thr, lanes active, int& l, int& m, lanes& rot) {
  for (; l < n; ++l, m = l + 1)
    if (in_row(s, n, thr, active, l, m, rot)) return true;
  return false;
}

// One pass over the pairs (l, m), row by row: each lane of active rotates
// the pairs whose element is not below its threshold. Returns the lanes
// that rotated something.
//
// As in the scheduled solver, the next pair is found, and its angle
// started, as soon as this rotation allows: after its first part when the
// pair lies in the same row, after its second when the pass moves on to a
// later row. The rest of the rotation's turns then overlap the next angle's
// chain of roots and quotients.
ORBSET_LANES lanes sweep(lane_arrays& s, int n, fv thr, lanes active) {
  int l = 1, m = 2;
  lanes rot = 0, made = 0;
  if (!next_pair(s, n, thr, active, l, m, rot)) return 0;
  lane_rotation both[2];
  lane_rotation* q = &both[0];
  lane_rotation* q2 = &both[1];
  start_rotation(s, *q, l, m, rot);
  for (;;) {
    made |= q->rot;
    rotate_near(s, n, *q);
    int l2 = q->l, m2 = q->m + 1;
    lanes rot2 = 0;
    const bool same_row = in_row(s, n, thr, active, l2, m2, rot2);
    if (!same_row) {
      rotate_between(s, *q);
      l2 = q->l + 1;
      m2 = l2 + 1;
    }
    const bool more = same_row || next_pair(s, n, thr, active, l2, m2, rot2);
    if (more) start_rotation(s, *q2, l2, m2, rot2);
    if (same_row) rotate_between(s, *q);
    rotate_far(s, n, *q);
    if (!more) return static_cast<lanes>(made & ~s.lost);
    std::swap(q, q2);
  }
}

// The norm's sum of squares of the couplings, (1, 2), (1, 3), ...,
// (n - 1, n), stored after every term, in all lanes at once: each term is
// an exact product plus a float, rounded once either way, so the double
// gives the extended bits unless it is a midpoint, where the lane's term
// is added by the extended formula (never for a lane already lost, whose
// values may be anything). Lanes whose sum leaves the ordinary
// range join lost.
ORBSET_LANES_COLD fv unsettled_norm(fv sum, fv before, fv v, lanes fix) {
  alignas(32) float out[width], b[width], x[width];
  _mm256_store_ps(out, sum);
  _mm256_store_ps(b, before);
  _mm256_store_ps(x, v);
  // A store out of range leaves the double's float, which the caller's
  // range test then finds.
  each_lane(fix, [&](int k) { store_ordinary(ext{x[k]} * x[k] + b[k], out[k]); });
  return load(out);
}

ORBSET_LANES fv squares(lane_arrays& s, int n) {
  fv sum = _mm256_setzero_ps();
  lanes out_of_range = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      const fv v = load(s.a[i + tri(j)]);
      const dv vd = widen(v);
      const dv d = _mm512_fmadd_pd(vd, vd, widen(sum));
      fv next = narrow(d);
      const auto mid = static_cast<lanes>(~off_midpoint(d) & ~s.lost);
      if (mid) [[unlikely]]
        next = unsettled_norm(next, sum, v, mid);
      out_of_range |= static_cast<lanes>(~zero_or_ordinary(d));
      sum = next;
    }
  s.lost |= out_of_range;
  return sum;
}

// The rest of a lane's start, from its sum of squares: the norm and the last
// threshold, each stored as the run stores it. False where a store would
// leave the range; else active says whether the lane has anything to
// rotate.
inline bool lane_start(float anorm, int n, float& thr, float& anrmx, bool& active) {
  active = less(0.0f, anorm);
  if (!active) return true;
  if (!store_ordinary(root(ext{anorm}) * eigen_steps::root2, anorm)) return false;
  if (!store_ordinary(ext{anorm} * eigen_steps::range / n, anrmx)) return false;
  thr = anorm;
  return true;
}

// A packed element the lanes take: zero, or normal and finite.
inline bool plain_element(float v) {
  const auto b = __builtin_bit_cast(std::uint32_t, v) & 0x7FFFFFFFu;
  return b == 0 || (b >= 0x00800000u && b < 0x7F800000u);
}

}  // namespace

bool has_eigen_lanes_avx512() { return cpu().avx512f && cpu().avx512vl && cpu().fma; }

__attribute__((target("avx512f,avx512vl,fma"))) unsigned turn_lanes_avx512(float* p, float* q, const float* c,
                                                                             const float* s, unsigned rot) {
  const unsigned csr = _mm_getcsr();
  _mm_setcsr(0x1F80);
  alignas(32) float pa[width], qa[width];
  for (int k = 0; k < width; ++k) {
    pa[k] = p[k];
    qa[k] = q[k];
  }
  const auto in = static_cast<lanes>(rot);
  __m512i least = no_size();
  turn(pa, qa, widen(_mm256_loadu_ps(c)), widen(_mm256_loadu_ps(s)), in, 0, least);
  for (int k = 0; k < width; ++k) {
    p[k] = pa[k];
    q[k] = qa[k];
  }
  const unsigned tiny = tiny_lanes(least, in);
  _mm_setcsr(csr);
  return tiny;
}

__attribute__((target("avx512f,avx512vl,fma"))) unsigned eigen_lanes_avx512(vec400* const a[], vec400* const r[],
                                                                              int count, int n) {
  const unsigned csr = _mm_getcsr();
  _mm_setcsr(0x1F80);  // every SSE exception masked, round to nearest
  lane_arrays s;
  const int size = n * (n + 1) / 2;
  const auto used = static_cast<lanes>((1u << count) - 1);
  for (int k = 1; k <= size; ++k)
    for (int j = 0; j < width; ++j) {
      const float v = j < count ? (*a[j])(k) : 0.0f;
      s.a[k][j] = v;
      if (!plain_element(v)) s.lost |= static_cast<lanes>(1u << j);
    }
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      for (int k = 0; k < width; ++k) s.r[(j - 1) * n + i][k] = i == j ? 1.0f : 0.0f;

  alignas(32) float thr[width] = {}, anrmx[width] = {}, anorm[width];
  _mm256_store_ps(anorm, squares(s, n));
  lanes active = 0;
  each_lane(used & static_cast<lanes>(~s.lost), [&](int k) {
    bool rotates = false;
    if (!lane_start(anorm[k], n, thr[k], anrmx[k], rotates))
      s.lost |= static_cast<lanes>(1u << k);
    else if (rotates)
      active |= static_cast<lanes>(1u << k);
  });
  while (active) {
    each_lane(active, [&](int k) {
      if (!store_ordinary(ext{thr[k]} / n, thr[k])) s.lost |= static_cast<lanes>(1u << k);
    });
    active &= static_cast<lanes>(~s.lost);
    const fv level = load(thr);
    while (sweep(s, n, level, active)) {
    }
    active &= static_cast<lanes>(~s.lost);
    each_lane(active, [&](int k) {
      if (less_equal(thr[k], anrmx[k])) active &= static_cast<lanes>(~(1u << k));
    });
  }

  const auto done = static_cast<lanes>(used & ~s.lost);
  each_lane(done, [&](int j) {
    vec400& aj = *a[j];
    vec400& rj = *r[j];
    for (int k = 1; k <= size; ++k) aj(k) = s.a[k][j];
    for (int k = 1; k <= n * n; ++k) rj(k) = s.r[k][j];
    eigen_steps::sort(aj, rj, n, 0);
  });
  _mm_setcsr(csr);
  return done;
}

}  // namespace orbset
