#include "run/analysis.hpp"

#include <string>

#include "common/fpenv.hpp"
#include "kernels/matvec.hpp"
#include "run/fields.hpp"
#include "run/report.hpp"
#include "run/state.hpp"

namespace orbset {

namespace {

// Clears small bond orders and decides which centres are bonded.
constexpr float thresh = 1.0E-4f;

void linewith(report& out, const char* text, float v, int w, int d) {
  char f[maxfld];
  fixfld(v, w, d, f);
  out.putlin(std::string(text) + std::string(f, static_cast<std::size_t>(w)));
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
  matvec(s.c, s.cv, n, 4, out);
  for (int k = 1; k <= n; ++k) out.rowlin(s.c.at(k, 1), n, nmax, 8, 4, 16);

  // Doubly occupied orbitals first, the singly occupied one last: the order
  // of the additions fixes the last bit of every bond order. Each product
  // is exact and the terms come in the same order for (i, j) and (j, i), so
  // p is symmetric bit for bit and its upper triangle is a copy.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      float& pij = s.p(i, j);
      pij = 0.0f;
      for (int k = 1; k <= s.nd; ++k) put(pij, ext{pij} + (ext{s.c(k, i)} * s.c(k, j)) * 2);
      if (single) put(pij, ext{pij} + ext{s.c(s.n1, i)} * s.c(s.n1, j));
      settle();
      s.p(j, i) = pij;
    }

  // Clearing and bonding mask in one pass. An input element whose magnitude
  // equals the threshold counts as no bond, so the mask holds only 0 and 1.
  for (int i = 1; i <= n; ++i) {
    s.a(i, i) = 1.0f;
    for (int j = 1; j <= n; ++j) {
      if (__builtin_fabsf(s.p(i, j)) < thresh) s.p(i, j) = 0.0f;
      if (__builtin_fabsf(s.a(i, j)) <= thresh) s.a(i, j) = 0.0f;
      if (__builtin_fabsf(s.a(i, j)) > thresh) s.a(i, j) = 1.0f;
      put(s.p(i, j), ext{s.p(i, j)} * s.a(i, j));
    }
  }
  settle();

  s.el = 0.0f;
  out.putlin("0BOND  ORDER / ELECTRON POPULATION MATRIX");
  for (int i = 1; i <= n; ++i) {
    out.rowlin(s.p.at(i, 1), i, nmax, 8, 4, 16);
    s.el = st(ext{s.p(i, i)} + s.el);
  }
  linewith(out, "0SUM OF DIAGONAL ELEMENTS (NO OF PI ELECTRONS) =", s.el, 10, 6);
}

}  // namespace orbset
