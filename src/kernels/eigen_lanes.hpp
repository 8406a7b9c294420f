// Several blocks of one order solved side by side, one block to a lane of
// the vector unit: the solver of kernels/eigen.cpp for callers that hold
// many blocks at once (the library's solve_many()).
#pragma once

#include "common/arrays.hpp"

namespace orbset {

// Blocks a call takes at most: one to each double of an AVX-512 register.
inline constexpr int eigen_lane_count = 8;

// For k < count, solves the packed triangle a[k] of order n with its vectors
// into r[k], as eigen(*a[k], *r[k], n, 0) would, every block in its own lane.
// Returns the mask of the blocks it finished (bit k for a[k]); a[k] and r[k]
// then hold eigen()'s bits.
//
// A block is given back unfinished, its arrays holding partial work, where
// its arithmetic leaves the ordinary range: an element that is subnormal,
// infinite or NaN, or a result that lies within a factor of two of the
// overflow or underflow threshold. Those are the blocks whose run raises a
// flag or traps; the caller solves them again with eigen(), which does so
// where the run does. The call itself traps nowhere and raises no flag but
// inexact. Runs in the run's floating-point mode, and only
// where has_eigen_lanes_avx512().
unsigned eigen_lanes_avx512(vec400* const a[], vec400* const r[], int count, int n);

// One turn of a pair in each of eight lanes, as the lanes' solver turns it:
// for each lane k of rot, (p[k], q[k]) becomes what the extended formulas
// give for p c - q s and p s + q c, both from the old p, with c[k] and
// s[k]; the other lanes keep their values. Returns the lanes of rot whose
// results are too small for the solver to keep (it gives those blocks
// back). The arrays hold eight floats each. For the tests of the turns'
// midpoints, which the solver's own matrices reach too seldom to show.
unsigned turn_lanes_avx512(float* p, float* q, const float* c, const float* s, unsigned rot);

// Whether eigen_lanes_avx512 can run on this machine.
bool has_eigen_lanes_avx512();

}  // namespace orbset
