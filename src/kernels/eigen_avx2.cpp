// The entry of the scheduled solver (kernels/eigen_avx2.hpp) on its own, for
// the tests that hold it against the plain form and for the benches.
#include "kernels/eigen_avx2.hpp"

namespace orbset {

// The scheduled form needs nothing beyond its AVX2 turns.
bool has_eigen_avx2() { return has_turn_avx2(); }

void eigen_avx2(vec400& a, vec400& r, int n, int mv, eigen_counts* counts) {
  scheduled::solve(a, r, n, mv, counts);
}

}  // namespace orbset
