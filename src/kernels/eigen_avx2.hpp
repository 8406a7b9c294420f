// The solver of kernels/eigen.cpp scheduled for speed: the same formulas in
// the same grouping, so the same bits, with independent work reordered and
// the runs of pairs above the pivots turned four at a time with AVX2. Its
// entries are eigen() (kernels/eigen.cpp), where the machine has it and the
// x87 unit traps underflow, and eigen_avx2() (kernels/eigen_avx2.cpp).
//
// Everything is inlined into those entries: the signal end's backtrace names
// the function whose instruction traps, and for a trap in the solver's own
// stores that is the entry that was called.
//
// Every formula below is evaluated in ext, in the grouping written, and
// rounded to 32 bits once where it is stored: by st() outside the sweeps, by
// put() inside them, where waiting for every store would stall the x87 unit;
// a trap of such a store fires at the unit's next instruction, and at the
// latest at the settle() before the sort. The angle (kernels/angle, by
// AVX-512 where the machine has it) and the runs of pairs handed to
// turn_pairs_avx2() are worked out in SSE arithmetic, to the same bits; the
// sse_traps held for the whole call makes their roundings trap as the x87
// stores would.
#pragma once

#include <utility>

#include "common/arrays.hpp"
#include "common/fpenv.hpp"
#include "kernels/angle.hpp"
#include "kernels/eigen.hpp"
#include "kernels/eigen_steps.hpp"
#include "kernels/turn.hpp"

namespace orbset::scheduled {

// (p, q) <- (p cos - q sin, p sin + q cos), both from the old p.
[[gnu::always_inline]] inline void turn(float& p, float& q, const angle& t) {
  const ext pe = p, qe = q;
  put(p, pe * t.cosx - qe * t.sinx);
  put(q, pe * t.sinx + qe * t.cosx);
}

// A rotation of the pair (l, m) in three parts. The pivot formulas read only
// a(l, l), a(m, m) and a(l, m), which no turn touches, and every turn is
// independent of the others, so any order of the pivots and the turns gives
// the same bits; what matters is only that each element sees the rotations
// in sweep order.
//
// The first part does the pivots and the turns of the pairs below both
// pivots, (l, i) and (m, i) for i > m. After it, the rest of row l (where
// the sweep looks for the next pair first) and the pivots of any pair
// (l, m') with m' > m hold their final values for this rotation.
[[gnu::always_inline]] inline void rotate_near(vec400& a, int n, int l, int m, const angle& t) {
  const int lq = tri(l), mq = tri(m);
  const int ll = l + lq, mm = m + mq, lm = l + mq;
  const float all = a(ll), amm = a(mm), alm = a(lm);
  float x;
  put(x, (ext{alm} + alm) * t.sincs);
  put(a(ll), (ext{all} * t.cosx2 + ext{amm} * t.sinx2) - x);
  put(a(mm), (ext{all} * t.sinx2 + ext{amm} * t.cosx2) + x);
  put(a(lm), (ext{all} - amm) * t.sincs + ext{alm} * (ext{t.cosx2} - t.sinx2));

  // Below both pivots: (l, i) and (m, i) advance by i along rows l and m.
  for (int i = m + 1, il = l + tri(m + 1), im = m + tri(m + 1); i <= n; il += i, im += i, ++i)
    turn(a(il), a(im), t);
}

// The second part: the pairs between the pivots, (l, i) along row l and
// (i, m) down column m for l < i < m. Only the next pair's angle can run
// ahead of them, when that pair lies in row l: it reads a(l, l), a(m', m')
// and a(l, m') with m' > m, none of them here. A scan that leaves row l
// reads the (i, m), so they are turned before it.
[[gnu::always_inline]] inline void rotate_between(vec400& a, int l, int m, const angle& t) {
  const int mq = tri(m);
  for (int i = l + 1, il = l + tri(l + 1); i < m; il += i, ++i) turn(a(il), a(mq + i), t);
}

// The third part: the pairs above both pivots (columns l and m of the
// triangle, side by side in memory) and columns l and m of r, turned as runs
// several at a time. Nothing the sweep reads later in the same sweep lies
// there.
[[gnu::always_inline]] inline void rotate_far(vec400& a, vec400& r, int n, int mv, int l, int m, const angle& t) {
  turn_pairs_avx2(&a(tri(l) + 1), &a(tri(m) + 1), l - 1, t.cosx, t.sinx);
  if (mv != 1) turn_pairs_avx2(&r(n * (l - 1) + 1), &r(n * (m - 1) + 1), n, t.cosx, t.sinx);
}

// One sweep at threshold thr; returns the number of rotations made.
//
// Each rotation's angle is a chain of roots and quotients that takes longer
// than all its turns together, and the next rotation's angle depends on this
// one's results. So the next pair is picked, and its angle started, as early
// as the rotation allows: after its first part when the pair lies in the
// same row (the common case), after its second when the sweep moves on to a
// later row. The remaining parts then run while the chain of the next angle
// is in flight; coming later in program order, they also leave the
// execution units to that chain first.
[[gnu::always_inline]] inline int sweep(vec400& a, vec400& r, int n, int mv, float thr) {
  // Moves m along row l to the first column at or after it whose element
  // reaches the threshold; false when the row has none left.
  auto in_row = [&](int l, int& m) {
    for (int lm = l + tri(m); m <= n; lm += m, ++m)
      if (!(__builtin_fabsf(a(lm)) < thr)) return true;
    return false;
  };
  // The same for the whole rest of the sweep, from (l, m) on.
  auto next = [&](int& l, int& m) {
    for (; l < n; ++l, m = l + 1)
      if (in_row(l, m)) return true;
    return false;
  };
  int l = 1, m = 2, count = 0;
  if (!next(l, m)) return 0;
  angle both[2];  // this rotation's angle and the next one's, in turn
  angle* t = &both[0];
  angle* t2 = &both[1];
  rotation_angle(*t, a, l, m);
  for (;;) {
    ++count;
    rotate_near(a, n, l, m, *t);
    int l2 = l, m2 = m + 1;
    const bool same_row = in_row(l2, m2);
    if (!same_row) {
      rotate_between(a, l, m, *t);
      l2 = l + 1;
      m2 = l2 + 1;
    }
    const bool more = same_row || next(l2, m2);
    if (more) rotation_angle(*t2, a, l2, m2);
    if (same_row) rotate_between(a, l, m, *t);
    rotate_far(a, r, n, mv, l, m, *t);
    if (!more) return count;
    l = l2;
    m = m2;
    std::swap(t, t2);
  }
}

// The whole scheduled solver, written once for both entries.
[[gnu::always_inline]] inline void solve(vec400& a, vec400& r, int n, int mv, eigen_counts* counts) {
  const sse_traps traps;  // turns rounded by SSE trap as the x87 stores do
  eigen_counts c;
  if (mv != 1) eigen_steps::unit_vectors(r, n);
  eigen_steps::levels(a, r, n, mv, c, sweep);
  settle();  // a trap pending from the last rotation fires here, in the solver
  eigen_steps::sort(a, r, n, mv);
  if (counts) *counts = c;
}

}  // namespace orbset::scheduled
