#include "run/engine/analysis/mask.hpp"

#include "common/fpenv.hpp"

namespace orbset {

void bond_mask_plain(mat20& p, mat20& a, int n) {
  constexpr float t = mask_threshold;
  for (int i = 1; i <= n; ++i) {
    a(i, i) = 1.0f;
    for (int j = 1; j <= n; ++j) {
      if (less(__builtin_fabsf(p(i, j)), t)) p(i, j) = 0.0f;
      if (less_equal(__builtin_fabsf(a(i, j)), t)) a(i, j) = 0.0f;
      if (less(t, __builtin_fabsf(a(i, j)))) a(i, j) = 1.0f;
      // A negative bond order between centres not bonded keeps its sign: -0.
      p(i, j) = st(ext{p(i, j)} * a(i, j));
    }
  }
}

}  // namespace orbset
