#include "run/analysis/analysis.hpp"

#include <cstring>
#include <string_view>

#include "common/fpenv.hpp"
#include "run/traced_matvec.hpp"
#include "run/analysis/bonds.hpp"
#include "run/analysis/mask.hpp"
#include "run/report/report_fields.hpp"
#include "run/report/report.hpp"
#include "run/state.hpp"

namespace orbset {

namespace {

// text followed by v in a field of width w with d decimals.
template <std::size_t L>
void linewith(report& out, const char (&text)[L], float v, int w, int d) {
  char line[L - 1 + maxfld];
  std::memcpy(line, text, L - 1);
  fixfld(v, w, d, line + L - 1);
  out.putlin(std::string_view(line, L - 1 + static_cast<std::size_t>(w)));
}

}  // namespace

void analyse(runstate& s, report& out) {
  const int n = s.n;

  for (int i = 1; i <= n; ++i) s.e[i - 1] = st(-ext{s.av((i + 1) * i / 2)});
  out.putlin("0ENERGY EIGENVALUES");
  out.rowlin(s.e, n, 1, 8, 4, 16);

  s.nd = s.ne / 2;
  s.nd2 = s.nd + s.nd;
  s.et = 0.0f;
  for (int i = 1; i <= s.nd; ++i) s.et = st((ext{s.e[i - 1]} + s.e[i - 1]) + s.et);
  const bool single = s.ne > s.nd2;
  if (single) {
    s.n1 = s.nd + 1;
    s.et = st(ext{s.e[s.n1 - 1]} + s.et);
  }
  linewith(out, "0TOTAL ENERGY =", s.et, 12, 6);

  out.putlin("0EIGENVECTOR MATRIX (LCAO COEFFICIENTS - IN ROWS, IN ORDER OF INCREASING ENERGY)");
  matvec_traced(s.c, s.cv, n, 4, out);
  for (int k = 1; k <= n; ++k) out.rowlin(s.c.at(k, 1), n, nmax, 8, 4, 16);

  // Each product is exact and the terms come in the same order for (i, j)
  // and (j, i), so p is symmetric bit for bit and its upper triangle is a
  // copy.
  bond_orders(s.c, s.p, n, s.nd, single);

  bond_mask(s.p, s.a, n);

  s.el = 0.0f;
  out.putlin("0BOND  ORDER / ELECTRON POPULATION MATRIX");
  for (int i = 1; i <= n; ++i) {
    out.rowlin(s.p.at(i, 1), i, nmax, 8, 4, 16);
    s.el = st(ext{s.p(i, i)} + s.el);
  }
  linewith(out, "0SUM OF DIAGONAL ELEMENTS (NO OF PI ELECTRONS) =", s.el, 10, 6);
}

}  // namespace orbset
