// Moves a square matrix between a mat20 and a flat vec400.
#pragma once

#include "common/arrays.hpp"

namespace orbset {

// By mode m:
//   1: lower triangle of a, row by row, into av (a packed triangle);
//   2: the n x n corner of a, row by row, into av;
//   3: av back into the lower triangle of a (inverse of 1);
//   4: av back into the n x n corner of a (inverse of 2).
// Elements are copied bit for bit. Any other mode copies nothing and gives
// false.
bool matvec(mat20& a, vec400& av, int n, int m);

}  // namespace orbset
