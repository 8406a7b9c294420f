// The eigenpairs of one connected part, and the two ways of finding them.
#pragma once

#include "general/parts.hpp"

#include <vector>

namespace orbset::general {

// Eigenvalues increasing, and the eigenvector of values[k] as column k of
// vectors (m × m, column by column, rows in the order of the part's centres).
struct eigenpairs {
  int m = 0;
  std::vector<double> values;
  std::vector<double> vectors;
};

// LAPACK's divide-and-conquer symmetric eigensolver (dsyevd) on the part's
// own matrix, made from its couplings. place is scratch of the system's
// order, which it leaves as it found it (every entry -1).
eigenpairs dense_eigenpairs(const couplings& c, const part& p, std::vector<int>& place);

// The pairing theorem on an alternant part: the singular triplets of its
// coupling block B, from the eigenpairs of BᵀB at the smaller set's order,
// with the levels near zero worked out again from B itself.
// c gives the couplings; place is scratch of the system's order, which it
// leaves as it found it.
eigenpairs alternant_eigenpairs(const couplings& c, const part& p, std::vector<int>& place);

}  // namespace orbset::general
