#include "run/engine/analysis/analysis.hpp"

#include <cstring>
#include <string_view>

#include "common/fpenv.hpp"
#include "run/engine/analysis/bonds.hpp"
#include "run/engine/analysis/mask.hpp"
#include "run/engine/lines.hpp"
#include "run/engine/state.hpp"
#include "run/engine/traced_matvec.hpp"
#include "run/engine/report/report_fields.hpp"

namespace orbset {

namespace {

// text followed by v in a field of width w with d decimals.
template <std::size_t L>
void linewith(line_sink& out, const char (&text)[L], float v, int w, int d) {
  char line[L - 1 + maxfld];
  std::memcpy(line, text, L - 1);
  fixfld(v, w, d, line + L - 1);
  out.putlin(std::string_view(line, L - 1 + static_cast<std::size_t>(w)));
}

}  // namespace

void analyse(block_cards& cards, block_work& w, block_results& r, line_sink& out) {
  const int n = cards.n;

  for (int i = 1; i <= n; ++i) r.e[i - 1] = st(-ext{w.av((i + 1) * i / 2)});
  out.putlin("0ENERGY EIGENVALUES");
  out.rowlin(r.e, n, 1, 8, 4, 16);

  r.nd = cards.ne / 2;
  r.nd2 = r.nd + r.nd;
  r.et = 0.0f;
  for (int i = 1; i <= r.nd; ++i) r.et = st((ext{r.e[i - 1]} + r.e[i - 1]) + r.et);
  const bool single = cards.ne > r.nd2;
  if (single) {
    r.n1 = r.nd + 1;
    r.et = st(ext{r.e[r.n1 - 1]} + r.et);
  }
  linewith(out, "0TOTAL ENERGY =", r.et, 12, 6);

  out.putlin("0EIGENVECTOR MATRIX (LCAO COEFFICIENTS - IN ROWS, IN ORDER OF INCREASING ENERGY)");
  matvec_traced(r.c, w.cv, n, 4, out);
  for (int k = 1; k <= n; ++k) out.rowlin(r.c.at(k, 1), n, nmax, 8, 4, 16);

  // Each product is exact and the terms come in the same order for (i, j)
  // and (j, i), so p is symmetric bit for bit and its upper triangle is a
  // copy.
  bond_orders(r.c, r.p, n, r.nd, single);

  bond_mask(r.p, cards.a, n);

  r.el = 0.0f;
  out.putlin("0BOND  ORDER / ELECTRON POPULATION MATRIX");
  for (int i = 1; i <= n; ++i) {
    out.rowlin(r.p.at(i, 1), i, nmax, 8, 4, 16);
    r.el = st(ext{r.p(i, i)} + r.el);
  }
  linewith(out, "0SUM OF DIAGONAL ELEMENTS (NO OF PI ELECTRONS) =", r.el, 10, 6);
}

}  // namespace orbset
