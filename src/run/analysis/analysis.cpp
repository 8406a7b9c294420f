#include "run/analysis/analysis.hpp"

#include <immintrin.h>

#include <cstring>
#include <string_view>

#include "common/fpenv.hpp"
#include "run/traced_matvec.hpp"
#include "run/analysis/bonds.hpp"
#include "run/report/report_fields.hpp"
#include "run/report/report.hpp"
#include "run/state.hpp"

namespace orbset {

namespace {

// Clears small bond orders and decides which centres are bonded.
constexpr float thresh = 1.0E-4f;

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

  // Clearing and bonding mask in one pass, four rows of a column at a time.
  // An input element whose magnitude equals the threshold counts as no
  // bond, so the mask holds only 0 and 1 (a NaN off the diagonal refuses the
  // block before the solver, one on it is overwritten by the 1). p times 0
  // or 1 is exact, so the SSE product has the bits of the x87 one and can
  // neither overflow nor underflow. The comparisons are the signalling ones
  // the plain statements compile to. Rows past n are kept out of the
  // arithmetic, so that no stale value there raises a flag, and stored back
  // as they were; as nmax is a multiple of four, no group leaves its column.
  for (int i = 1; i <= n; ++i) s.a(i, i) = 1.0f;
  const __m128 thr = _mm_set1_ps(thresh), one = _mm_set1_ps(1.0f);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  for (int j = 1; j <= n; ++j)
    for (int i0 = 0; i0 < n; i0 += 4) {
      float* pq = &s.p(i0 + 1, j);
      float* aq = &s.a(i0 + 1, j);
      const __m128 live = _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(n - i0), lane));
      const __m128 p0 = _mm_loadu_ps(pq), a0 = _mm_loadu_ps(aq);
      __m128 pv = _mm_and_ps(p0, live), av = _mm_and_ps(a0, live);
      pv = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(pv, magnitude), thr), pv);
      av = _mm_andnot_ps(_mm_cmple_ps(_mm_and_ps(av, magnitude), thr), av);
      const __m128 bonded = _mm_cmpgt_ps(_mm_and_ps(av, magnitude), thr);
      av = _mm_or_ps(_mm_and_ps(bonded, one), _mm_andnot_ps(bonded, av));
      pv = _mm_mul_ps(pv, av);
      _mm_storeu_ps(pq, _mm_or_ps(_mm_and_ps(live, pv), _mm_andnot_ps(live, p0)));
      _mm_storeu_ps(aq, _mm_or_ps(_mm_and_ps(live, av), _mm_andnot_ps(live, a0)));
    }

  s.el = 0.0f;
  out.putlin("0BOND  ORDER / ELECTRON POPULATION MATRIX");
  for (int i = 1; i <= n; ++i) {
    out.rowlin(s.p.at(i, 1), i, nmax, 8, 4, 16);
    s.el = st(ext{s.p(i, i)} + s.el);
  }
  linewith(out, "0SUM OF DIAGONAL ELEMENTS (NO OF PI ELECTRONS) =", s.el, 10, 6);
}

}  // namespace orbset
