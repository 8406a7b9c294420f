// The entries of the portable solver's double-precision forms on their own
// (kernels/eigen_binary64.hpp, kernels/angle_binary64.hpp), for the tests
// that hold them against the plain forms and for the benches.
#include "kernels/eigen_binary64.hpp"

namespace orbset {

void eigen_binary64(vec400& a, vec400& r, int n, int mv, eigen_counts* counts) {
  binary64::solve(a, r, n, mv, counts);
}

void angle_binary64(angle& t, const vec400& a, int l, int m) { t = binary64::angle_of(a, l, m); }

}  // namespace orbset
