#include "orbset-check/trap_probe.hpp"

#include "orbset/block.hpp"

namespace orbset::check {

bool unusual(const mat20& a, int n) {
  // Within these bounds the smallest quantity the solver forms, the square
  // of a rotation's sine (at least the squared ratio of the smallest element
  // to the largest, 1E-20), and its products with the elements stay far
  // above the smallest normal 32-bit number, and no square or sum of a block
  // of at most 20 centres comes near the largest. Wider bounds are not safe:
  // a diagonal of 1E10 with an off-diagonal 1E-10 underflows.
  constexpr float small = 1.0E-5f, large = 1.0E5f;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      const float v = __builtin_fabsf(a(i, j));
      if (v != 0.0f && !(v >= small && v <= large)) return true;
    }
  return false;
}

trap probe(const mat20& a, int n, int ne) {
  block_input b;
  b.n = n;
  b.ne = ne;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) b.h[i - 1][j - 1] = a(i, j);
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
