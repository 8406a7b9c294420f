// Cyclic Jacobi eigen-solver with a falling threshold, in place on a packed
// triangle, in 32-bit storage with extended-precision formulas.
#pragma once

#include "common/arrays.hpp"

namespace orbset {

// How much work one call did; the results do not depend on whether it is
// asked for.
struct eigen_counts {
  int levels = 0;     // threshold values used
  int sweeps = 0;     // passes over all pairs
  int rotations = 0;  // pairs rotated
};

// a: packed triangle of order n (element (i, j), i <= j, at i + (j*j - j)/2).
// On return its diagonal holds the eigenvalues in descending order. Unless
// mv == 1, r receives the eigenvectors as columns with stride n. A stored
// result that overflows or underflows traps (SIGFPE) before the call
// returns. Runs the scheduled form (eigen_avx2) where turn_avx2_usable()
// (kernels/turn.hpp), else eigen_plain; in the portable build, eigen_binary64:
// the same bits and flags either way.
void eigen(vec400& a, vec400& r, int n, int mv, eigen_counts* counts = nullptr);

// The solver step by step (kernels/eigen.cpp), every store waiting for the
// x87 unit: the reference for the faster form.
void eigen_plain(vec400& a, vec400& r, int n, int mv, eigen_counts* counts = nullptr);

// The same solver scheduled for speed, with runs of pairs turned by AVX2
// (kernels/eigen_avx2.hpp). Only where has_eigen_avx2() and while the x87
// unit traps underflow.
void eigen_avx2(vec400& a, vec400& r, int n, int mv, eigen_counts* counts = nullptr);

// Whether eigen_avx2 can run on this machine.
bool has_eigen_avx2();

#if ORBSET_PORTABLE
// The portable build's solver: the plain form's steps with the angle, the
// pivots and the turns in double precision where that gives the extended
// bits (kernels/eigen_binary64.hpp). What eigen() runs there.
void eigen_binary64(vec400& a, vec400& r, int n, int mv, eigen_counts* counts = nullptr);
#endif

using eigen_fn = void (*)(vec400& a, vec400& r, int n, int mv, eigen_counts* counts);

// True when some element of the packed triangle is an infinity or a NaN
// while some off-diagonal element is not zero (a NaN counts as not zero): the
// sweeps would never end on such a matrix.
bool endless(const vec400& a, int n);

}  // namespace orbset
