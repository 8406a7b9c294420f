// The bond order / electron population matrix of a block, from the
// coefficients of its occupied orbitals.
#pragma once

#include "common/arrays.hpp"
#include "common/fpenv.hpp"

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

// One element of it, p(i, j): each term in ext, the sum rounded to 32 bits
// after every term. The doubly occupied orbitals come first and the singly
// occupied one last; the order of the additions fixes the last bit. Inline,
// so that a trap in it shows in the backtrace as a frame of its caller.
inline float bond_order_ext(const mat20& c, int i, int j, int nd, bool single) {
  float pij = 0.0f;
  for (int k = 1; k <= nd; ++k) put_sum_of_twice_product(pij, pij, c(k, i), c(k, j));
  if (single) put(pij, ext{pij} + ext{c(nd + 1, i)} * c(nd + 1, j));
  settle();
  return pij;
}

// The same bits many elements at a time in double precision with AVX2 and
// FMA (the argument in common/midpoint.hpp). Only where has_bonds_avx2() and
// while the x87 unit traps underflow; n >= 1. bond_orders() picks it then.
// Not exported from the program, like turn_pairs_avx2.
__attribute__((visibility("hidden"))) void bond_orders_avx2(const mat20& c, mat20& p, int n, int nd,
                                                            bool single);

// Whether bond_orders_avx2 can run on this machine.
bool has_bonds_avx2();

}  // namespace orbset
