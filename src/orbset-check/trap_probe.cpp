#include "orbset-check/trap_probe.hpp"

#include "orbset/block.hpp"

namespace orbset::check {

bool unusual(const block_input& b) {
  // Within these bounds the smallest quantity the solver forms, the square
  // of a rotation's sine (at least the squared ratio of the smallest element
  // to the largest, 1E-20), and its products with the elements stay far
  // above the smallest normal 32-bit number, and no square or sum of a block
  // of at most 20 centres comes near the largest. Wider bounds are not safe:
  // a diagonal of 1E10 with an off-diagonal 1E-10 underflows.
  constexpr float small = 1.0E-5f, large = 1.0E5f;
  float lo = large, hi = small;
  for (int i = 0; i < b.n; ++i)
    for (int j = 0; j <= i; ++j) {
      const float v = __builtin_fabsf(b.h[i][j]);
      if (v == 0.0f) continue;
      if (!(v >= small && v <= large)) return true;
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
  // The orbitals are another matter: one held by a strong term reaches the
  // centres beyond it through the weak ones, falling by about weak / strong
  // at each centre along a chain, so that its coefficients n - 1 centres
  // away, and their products in the bond orders, may come below the
  // smallest normal number (about 1E-38) while every element is usual (a
  // bond of 1000 in a chain of twenty centres of 1 does). A block whose
  // spread, so raised, comes within eight decades of it is worked through.
  return hi > lo && 2.0 * (b.n - 1) * __builtin_log10(static_cast<double>(hi) / lo) > 30.0;
}

trap probe(const block_input& b) {
  const block_result r = solve(b);
  if (r.end == block_end::refused) return trap::refused;
  if (r.end != block_end::trap) return trap::none;
  switch (r.trap) {
    case trap_kind::overflow: return trap::overflow;
    case trap_kind::underflow: return trap::underflow;
    default: return trap::other;
  }
}

}  // namespace orbset::check
