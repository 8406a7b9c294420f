// Moves a square matrix between a mat20 and a flat vec400.
#pragma once

#include "common/arrays.hpp"

namespace orbset {

class report;

// Writes the order trace line (n) to out, then by mode m:
//   1: lower triangle of a, row by row, into av (a packed triangle);
//   2: the n x n corner of a, row by row, into av;
//   3: av back into the lower triangle of a (inverse of 1);
//   4: av back into the n x n corner of a (inverse of 2).
// Any other mode writes the bad-mode line and throws run_halt. Elements are
// copied bit for bit.
void matvec(mat20& a, vec400& av, int n, int m, report& out);

}  // namespace orbset
