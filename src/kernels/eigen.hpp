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
// mv == 1, r receives the eigenvectors as columns with stride n.
void eigen(vec400& a, vec400& r, int n, int mv, eigen_counts* counts = nullptr);

// True when some element of the packed triangle is an infinity or a NaN
// while some off-diagonal element is not zero (a NaN counts as not zero): the
// sweeps would never end on such a matrix.
bool endless(const vec400& a, int n);

}  // namespace orbset
