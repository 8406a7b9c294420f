// The angle of one rotation of the eigen-solver.
#pragma once

#include "common/arrays.hpp"

namespace orbset {

// Sine and cosine of the rotation that removes a(l, m), and their products,
// each rounded to 32 bits.
struct angle {
  float sinx, cosx, sinx2, cosx2, sincs;
};

// Works out into t the angle of the pair (l, m), l < m, of the packed
// triangle a (element (i, j), i <= j, at i + (j*j - j)/2). The pivots are
// read from a and the results left in t, where the turns read them: values
// passed in and returned would add copies, and with them store-to-load
// hops, to the chain that runs from one angle through the pivot formulas
// into the next.
using angle_fn = void (*)(angle& t, const vec400& a, int l, int m);

// The angle's formulas in extended precision, each result rounded to 32 bits
// where it is stored, scheduled for the x87 unit (put(), and the exact
// products by SSE). Traps as put() does.
void angle_ext(angle& t, const vec400& a, int l, int m);

// The same bits by a shorter chain, for machines with AVX-512 (see the
// argument in angle_avx512.cpp). Needs an sse_traps in force, like the
// solver's other SSE roundings.
void angle_avx512(angle& t, const vec400& a, int l, int m);

#if ORBSET_PORTABLE
// The same bits in double precision where a proof shows it gives them, for
// the portable build (kernels/angle_binary64.hpp), whose solver inlines it.
void angle_binary64(angle& t, const vec400& a, int l, int m);
#endif

// Whether angle_avx512 can run on this machine.
bool has_avx512();

// The one the solver calls: angle_avx512 where it can run, else angle_ext.
// Tests set it to either, to check both against eigen_plain.
extern angle_fn rotation_angle;

}  // namespace orbset
