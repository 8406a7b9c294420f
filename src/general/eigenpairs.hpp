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

// The part's own matrix, its centres in order.
matrix part_matrix(const matrix& h, const part& p);

// LAPACK's divide-and-conquer symmetric eigensolver (dsyevd) on the part.
eigenpairs dense_eigenpairs(matrix a);

// The pairing theorem on an alternant part: the singular value
// decomposition of its half-order block B.
eigenpairs alternant_eigenpairs(const matrix& h, const part& p);

}  // namespace orbset::general
