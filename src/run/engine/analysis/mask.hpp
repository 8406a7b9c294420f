// Clearing of small bond orders and the bonding mask.
#pragma once

#include "common/arrays.hpp"
#include "orbset/block.hpp"

namespace orbset {

// Clears small bond orders and decides which centres are bonded.
inline constexpr float mask_threshold = bond_threshold;

// For i = 1 .. n: a(i, i) = 1; then for j = 1 .. n in order: p(i, j) = +0
// where |p(i, j)| < T; a(i, j) = 0 where |a(i, j)| <= T, then 1 where
// |a(i, j)| > T; p(i, j) = p(i, j) a(i, j), rounded to 32 bits. The tests
// are signalling comparisons (a NaN raises the invalid flag). An input
// element whose magnitude equals T counts as no bond, so the mask holds only
// 0 and 1 wherever a holds a number; a NaN off the diagonal refuses the
// block before the solver, one on it is overwritten by the 1. Nothing
// outside the n x n corners is read or written. Written with SSE2, which
// every x86-64 processor has, four rows of a column at a time.
void bond_mask_sse2(mat20& p, mat20& a, int n);

// The same, written plainly element by element: the reference, whose bits
// and flags the SSE2 form gives.
void bond_mask_plain(mat20& p, mat20& a, int n);

// The bonding mask of a run: the SSE2 form, the plain one in the portable
// build.
#if ORBSET_PORTABLE
inline void bond_mask(mat20& p, mat20& a, int n) { bond_mask_plain(p, a, n); }
#else
inline void bond_mask(mat20& p, mat20& a, int n) { bond_mask_sse2(p, a, n); }
#endif

}  // namespace orbset
