// The bond order / electron population matrix of a block, from the
// coefficients of its occupied orbitals.
#pragma once

#include "common/arrays.hpp"

namespace orbset {

// Row k of c holds orbital k; the nd doubly occupied orbitals come first,
// then, when single, the singly occupied one (nd + (single ? 1 : 0) <= n;
// nd may be negative, as for a negative electron count, when not single).
// For 1 <= j <= i <= n, p(i, j) and its copy p(j, i) receive the sum of
// 2 c(k, i) c(k, j) over k = 1 .. nd and then, when single, of
// c(nd + 1, i) c(nd + 1, j). The sum starts at 0 and every term is added to
// it in extended precision with the sum rounded to 32 bits after each
// addition, in that order. A sum that overflows or underflows as it is
// rounded traps with SIGFPE before the call returns. No other element of p
// is written.
void bond_orders(const mat20& c, mat20& p, int n, int nd, bool single);

// The same, written plainly in extended precision one element at a time: the
// form bond_orders() must match bit for bit.
void bond_orders_ext(const mat20& c, mat20& p, int n, int nd, bool single);

}  // namespace orbset
