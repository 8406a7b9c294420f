// The steps of the Jacobi solver that both of its forms take alike: the
// start of the vectors, the norm and the threshold levels built on it, and
// the sort of the results. Only the sweep differs between the plain form
// (kernels/eigen.cpp) and the scheduled one (kernels/eigen_avx2.hpp), and is
// handed to levels().
//
// Everything here is inlined into the solver's entries, so that a trap in
// one of these stores shows in the signal end's backtrace as a frame of the
// entry that was called.
#pragma once

#include <utility>

#include "common/arrays.hpp"
#include "common/fpenv.hpp"
#include "kernels/eigen.hpp"

namespace orbset::eigen_steps {

inline constexpr float range = 1.0E-6f;  // relative accuracy of the last threshold
inline constexpr float root2 = 1.414f;   // the norm's factor, as its 32-bit value

// r starts as the unit matrix; the rotations gather in it.
[[gnu::always_inline]] inline void unit_vectors(vec400& r, int n) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) r((j - 1) * n + i) = i == j ? 1.0f : 0.0f;
}

// The squares of the upper triangle, row by row: (1, 2), (1, 3), ...,
// (n - 1, n), stored after every term.
[[gnu::always_inline]] inline float initial_norm(const vec400& a, int n) {
  float anorm = 0.0f;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      const float v = a(i + tri(j));
      anorm = st(ext{v} * v + anorm);
    }
  return anorm;
}

// Threshold levels: thr falls by a factor n per level, from anorm / n, until
// a level at or below anrmx has ended with a sweep that rotated nothing.
// sweep(a, r, n, mv, thr) makes one pass over the pairs (l, m), row by row,
// rotating each pair whose element is not below thr in magnitude, and
// returns the number of rotations made.
template <class Sweep>
[[gnu::always_inline]] inline void levels(vec400& a, vec400& r, int n, int mv, eigen_counts& c,
                                          Sweep&& sweep) {
  float anorm = initial_norm(a, n);
  if (!less(0.0f, anorm)) return;  // nothing to rotate, or n < 2
  anorm = st(root(ext{anorm}) * root2);
  const float anrmx = st(ext{anorm} * range / n);
  float thr = anorm;
  do {
    thr = st(ext{thr} / n);
    ++c.levels;
    int made;
    do {  // sweeps at this level until one rotates nothing
      made = sweep(a, r, n, mv, thr);
      ++c.sweeps;
      c.rotations += made;
    } while (made > 0);
  } while (!less_equal(thr, anrmx));
}

// Strict exchange sort, largest first: the value at i is compared with each
// later one in turn and exchanged with every strictly larger one, its vector
// with it. Equal values are never exchanged.
[[gnu::always_inline]] inline void sort(vec400& a, vec400& r, int n, int mv) {
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) {
      const int ll = i + tri(i), mm = j + tri(j);
      if (!less(a(ll), a(mm))) continue;
      std::swap(a(ll), a(mm));
      if (mv != 1)
        for (int k = 1; k <= n; ++k) std::swap(r((i - 1) * n + k), r((j - 1) * n + k));
    }
}

}  // namespace orbset::eigen_steps
