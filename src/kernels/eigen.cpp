#include "kernels/eigen.hpp"

#include <bit>
#include <cstdint>
#include <utility>

#include "common/fpenv.hpp"
#include "kernels/turn.hpp"

namespace orbset {

namespace {

// Every formula below is evaluated in ext, in the grouping written, and
// rounded to 32 bits once where it is stored: by st() outside the sweeps, by
// put() inside them, where waiting for every store would stall the x87 unit;
// a trap of such a store fires at the unit's next instruction, and at the
// latest at the settle() before the sort. That grouping and the one
// intermediate rounding of rotation_angle() decide the last bits of every
// result.

constexpr float range = 1.0E-6f;  // relative accuracy of the last threshold
constexpr float root2 = 1.414f;   // the norm's factor, as its 32-bit value

constexpr int tri(int i) { return (i * i - i) / 2; }  // positions before column i

// Sine and cosine of the rotation that removes a(l, m), and their products.
struct angle {
  float sinx, cosx, sinx2, cosx2, sincs;
};

angle rotation_angle(float all, float amm, float alm) {
  float x, y, s;
  angle t;
  put(x, 0.5L * (ext{all} - amm));
  put(y, -(ext{alm} / __builtin_sqrtl(ext{alm} * alm + ext{x} * x)));
  if (x < 0) put(y, -ext{y});
  // The inner root is rounded to 32 bits before 1 is added to it: the one
  // intermediate rounding of the method.
  put(s, __builtin_sqrtl(1.0L - ext{y} * y));
  put(t.sinx, ext{y} / __builtin_sqrtl(2.0L * (1.0L + s)));
  put(t.sinx2, ext{t.sinx} * t.sinx);
  put(t.cosx, __builtin_sqrtl(1.0L - t.sinx2));
  put(t.cosx2, ext{t.cosx} * t.cosx);
  put(t.sincs, ext{t.sinx} * t.cosx);
  return t;
}

// (p, q) <- (p cos - q sin, p sin + q cos), both from the old p.
inline void turn(float& p, float& q, const angle& t) {
  const ext pe = p, qe = q;
  put(p, pe * t.cosx - qe * t.sinx);
  put(q, pe * t.sinx + qe * t.cosx);
}

// Rotates the pair (l, m): the pivot elements first, then the pairs
// (a(i, l), a(i, m)) of the upper triangle for every other i, then columns l
// and m of r. The pivot formulas read only a(l, l), a(m, m) and a(l, m),
// which no turn touches, and each turn is independent of the others, so this
// order gives the same bits as any other. The pairs that lie side by side in
// memory (the columns of r, and the triangle's columns l and m above the
// pivots) are turned as runs, several at a time.
void rotate(vec400& a, vec400& r, int n, int mv, int l, int m, const angle& t) {
  const int lq = tri(l), mq = tri(m);
  const int ll = l + lq, mm = m + mq, lm = l + mq;
  const float all = a(ll), amm = a(mm), alm = a(lm);
  float x, y;
  put(x, (ext{alm} + alm) * t.sincs);
  put(y, (ext{all} * t.cosx2 + ext{amm} * t.sinx2) - x);
  put(x, (ext{all} * t.sinx2 + ext{amm} * t.cosx2) + x);
  put(a(lm), (ext{all} - amm) * t.sincs + ext{alm} * (ext{t.cosx2} - t.sinx2));
  a(ll) = y;
  a(mm) = x;

  // Below both pivots: (l, i) and (m, i) advance by i along rows l and m.
  for (int i = m + 1, il = l + tri(m + 1), im = m + tri(m + 1); i <= n; il += i, im += i, ++i)
    turn(a(il), a(im), t);
  // Above both: columns l and m, contiguous.
  float* const al = &a(lq + 1);
  float* const am = &a(mq + 1);
  turn_pairs(al, am, l - 1, t.cosx, t.sinx);
  // Between: (l, i) along row l, (i, m) down column m.
  for (int i = l + 1, il = l + tri(l + 1); i < m; il += i, ++i) turn(a(il), am[i - 1], t);

  if (mv != 1) {
    float* const rl = &r(n * (l - 1) + 1);
    float* const rm = &r(n * (m - 1) + 1);
    turn_pairs(rl, rm, n, t.cosx, t.sinx);
  }
}

// Strict exchange sort, largest first; equal values are never exchanged.
void sort(vec400& a, vec400& r, int n, int mv) {
  for (int i = 1; i <= n; ++i) {
    for (int j = i; j <= n; ++j) {
      const int ll = i + tri(i), mm = j + tri(j);
      if (a(ll) < a(mm)) {
        std::swap(a(ll), a(mm));
        if (mv != 1)
          for (int k = 1; k <= n; ++k) std::swap(r((i - 1) * n + k), r((j - 1) * n + k));
      }
    }
  }
}

}  // namespace

void eigen(vec400& a, vec400& r, int n, int mv, eigen_counts* counts) {
  eigen_counts c;
  if (mv != 1) {
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) r((j - 1) * n + i) = i == j ? 1.0f : 0.0f;
  }

  float anorm = 0.0f;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      const float v = a(i + tri(j));
      anorm = st(ext{v} * v + anorm);
    }

  if (anorm > 0) {
    anorm = st(__builtin_sqrtl(ext{anorm}) * root2);
    const float anrmx = st(ext{anorm} * range / n);
    float thr = anorm;
    for (;;) {
      thr = st(ext{thr} / n);  // next threshold level
      ++c.levels;
      bool rotated;
      do {  // sweep until a sweep makes no rotation
        rotated = false;
        ++c.sweeps;
        for (int l = 1; l < n; ++l)
          for (int m = l + 1; m <= n; ++m) {
            const int lm = l + tri(m);
            if (__builtin_fabsf(a(lm)) < thr) continue;
            rotated = true;
            ++c.rotations;
            rotate(a, r, n, mv, l, m, rotation_angle(a(l + tri(l)), a(m + tri(m)), a(lm)));
          }
      } while (rotated);
      if (thr <= anrmx) break;
    }
  }

  settle();  // a trap pending from the last rotation fires here, in the solver
  sort(a, r, n, mv);
  if (counts) *counts = c;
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
