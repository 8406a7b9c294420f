#include "run/engine/analysis/bonds.hpp"

#include "common/cpu.hpp"
#include "common/fpenv.hpp"
#if !ORBSET_PORTABLE
#include "common/midpoint.hpp"
#endif

namespace orbset {

void bond_orders_ext(const mat20& c, mat20& p, int n, int nd, bool single) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      const float v = bond_order_ext(c, i, j, nd, single);
      p(i, j) = v;
      p(j, i) = v;
    }
}

bool has_bonds_avx2() { return cpu().avx2 && cpu().fma; }

#if ORBSET_PORTABLE
void bond_orders(const mat20& c, mat20& p, int n, int nd, bool single) {
  if (n < 1) return;  // an order card below 1 leaves nothing to work out
  bond_orders_ext(c, p, n, nd, single);
}
#else
namespace {
const bool avx2 = has_bonds_avx2();
}  // namespace

void bond_orders(const mat20& c, mat20& p, int n, int nd, bool single) {
  if (n < 1) return;  // an order card below 1 leaves nothing to work out
  if (avx2 && midpoint::underflow_traps()) return bond_orders_avx2(c, p, n, nd, single);
  bond_orders_ext(c, p, n, nd, single);
}
#endif

}  // namespace orbset
