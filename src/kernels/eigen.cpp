// The cyclic Jacobi method with a falling threshold, step by step.
//
// Every real is a 32-bit value. Each formula is evaluated in ext (64-bit
// significand, so a product of two stored values is exact), in the grouping
// written, and rounded to 32 bits once, by st(), where it is stored; the
// grouping and the one intermediate rounding of the angle decide the last
// bits of every result and, among nearly equal eigenvalues, which vectors
// come out. Every test of a value is a signalling comparison (less(),
// less_equal()): a NaN raises the invalid flag wherever it is compared. A
// store that overflows or underflows traps at that very store.
//
// This is the form to learn the solver from, together with the steps both
// forms share (kernels/eigen_steps.hpp); the one used where no faster form
// applies; and the reference that the scheduled form (kernels/eigen_avx2.hpp)
// matches bit for bit.
//
// Everything is inlined into the entries eigen() and eigen_plain(): the
// signal end's backtrace names the function whose instruction traps, and for
// a trap in the solver's own stores that is the entry that was called.
#include "kernels/eigen.hpp"

#include <bit>
#include <cstdint>

#include "common/fpenv.hpp"
#include "kernels/angle.hpp"
#if ORBSET_PORTABLE
#include "kernels/eigen_binary64.hpp"
#else
#include "kernels/eigen_avx2.hpp"
#endif
#include "kernels/eigen_steps.hpp"
#include "kernels/turn.hpp"

namespace orbset {

namespace {

// The angle that removes a(l, m), l < m, from the pivots a(l, l), a(m, m)
// and a(l, m).
[[gnu::always_inline]] inline angle angle_of(const vec400& a, int l, int m) {
  const float all = a(l + tri(l)), amm = a(m + tri(m)), alm = a(l + tri(m));
  const float x = st(ext{0.5} * (ext{all} - amm));
  float y = st(-(ext{alm} / root(ext{alm} * alm + ext{x} * x)));
  if (less(x, 0.0f)) y = st(-ext{y});  // x = 0 keeps the sign of y
  // The inner root is rounded to 32 bits before 1 is added to it: the one
  // value inside a formula that is rounded before its use.
  const float s = st(root(ext{1.0} - ext{y} * y));
  angle t;
  t.sinx = st(ext{y} / root(ext{2.0} * (ext{1.0} + s)));
  t.sinx2 = st(ext{t.sinx} * t.sinx);
  t.cosx = st(root(ext{1.0} - ext{t.sinx2}));
  t.cosx2 = st(ext{t.cosx} * t.cosx);
  t.sincs = st(ext{t.sinx} * t.cosx);
  return t;
}

// (p, q) <- (p cos - q sin, p sin + q cos), both from the old p.
[[gnu::always_inline]] inline void turn(float& p, float& q, const angle& t) {
  const float x = st_difference_of_products(p, t.cosx, q, t.sinx);
  q = st_sum_of_products(p, t.sinx, q, t.cosx);
  p = x;
}

// The rotation of the pair (l, m): rows and columns l and m of a (the
// element of each pair that lies in the upper triangle) and, unless mv == 1,
// columns l and m of r; then the pivots, from their values before.
[[gnu::always_inline]] inline void rotate(vec400& a, vec400& r, int n, int mv, int l, int m, const angle& t) {
  for (int i = 1; i <= n; ++i) {
    if (i != l && i != m) {
      const int il = i < l ? i + tri(l) : l + tri(i);
      const int im = i < m ? i + tri(m) : m + tri(i);
      turn(a(il), a(im), t);
    }
    if (mv != 1) turn(r(n * (l - 1) + i), r(n * (m - 1) + i), t);
  }
  const int ll = l + tri(l), mm = m + tri(m), lm = l + tri(m);
  const float all = a(ll), amm = a(mm), alm = a(lm);
  const float x = st((ext{alm} + alm) * t.sincs);
  const float y = st((ext{all} * t.cosx2 + ext{amm} * t.sinx2) - x);
  const float z = st((ext{all} * t.sinx2 + ext{amm} * t.cosx2) + x);
  // The residue stays in the matrix and is tested like any other element.
  a(lm) = st((ext{all} - amm) * t.sincs + ext{alm} * (ext{t.cosx2} - t.sinx2));
  a(ll) = y;
  a(mm) = z;
}

// One pass over the pairs (l, m), row by row, at threshold thr: a pair whose
// element is not below thr in magnitude is rotated. Returns the number of
// rotations made.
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

// The whole solver, written once for both entries.
[[gnu::always_inline]] inline void solve(vec400& a, vec400& r, int n, int mv, eigen_counts* counts) {
  eigen_counts c;
  if (mv != 1) eigen_steps::unit_vectors(r, n);
  eigen_steps::levels(a, r, n, mv, c, sweep);
  eigen_steps::sort(a, r, n, mv);
  if (counts) *counts = c;
}

}  // namespace

void eigen_plain(vec400& a, vec400& r, int n, int mv, eigen_counts* counts) {
  solve(a, r, n, mv, counts);
}

// The choice between the forms. Both solvers run inside eigen() itself
// rather than in a call from it, so that a trap in one of their stores shows
// in the signal end's backtrace as a frame of eigen().
void eigen(vec400& a, vec400& r, int n, int mv, eigen_counts* counts) {
  // The scheduled form runs exactly where its AVX2 turns may: they rely on a
  // tiny result trapping before it is stored (common/midpoint.hpp).
#if ORBSET_PORTABLE
  binary64::solve(a, r, n, mv, counts);
#else
  if (turn_avx2_usable())
    scheduled::solve(a, r, n, mv, counts);
  else
    solve(a, r, n, mv, counts);
#endif
}

bool endless(const vec400& a, int n) {
  bool nonfinite = false, coupled = false;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      const auto bits = std::bit_cast<std::uint32_t>(a(i + tri(j)));
      if ((bits & 0x7F800000u) == 0x7F800000u) nonfinite = true;
      if (i != j && (bits & 0x7FFFFFFFu) != 0) coupled = true;
    }
  return nonfinite && coupled;
}

}  // namespace orbset
