#include <immintrin.h>

#include <array>
#include <cstddef>

#include "common/fpenv.hpp"
#include "common/midpoint.hpp"
#include "run/engine/analysis/bonds.hpp"

namespace orbset {

namespace {

// Many elements at a time in double precision with AVX2 and FMA.
//
// Why double gives the bits of the extended formula (the argument in
// common/midpoint.hpp): a step rounds the exact value
// v = pij + 2 c(k, i) c(k, j) (pij + c(k, i) c(k, j) for the singly occupied
// orbital) to a 64-bit significand and then to 24 bits. 2 c(k, i) is exact,
// and a product of two 32-bit values has at most 48 significant bits and
// lies far inside the double range, so h = fma(2 c(k, i), c(k, j), pij)
// rounds v once, to 53 bits, and converting h gives the x87 store's bits
// unless h is a midpoint or tiny. The float goes back to double exactly, so
// every step starts from the sum the x87 unit stores. When h is a midpoint
// and equal to v, both ways round that same value to even. Only a midpoint
// that the FMA reached by rounding (the error of the sum, found exactly by
// TwoSum, is not zero) stops the step before its conversion; the elements
// worked on with it are then done again by the extended formula.
//
// Traps: the conversion overflows, or finds a tiny result, exactly when the
// x87 store of round64(v) would; with the sse_traps held below it traps
// where that store would have. So this form runs only while the x87 unit
// traps underflow, before any subnormal sum is stored.
//
// Flags: the coefficients are converted to double once, which raises the
// denormal flag for exactly the values whose x87 loads would raise it. A
// coefficient that is not finite (none is, after the solver) sends the whole
// matrix to the extended formula, so no NaN ever meets the double path.

// The coefficients of the occupied orbitals as doubles: orbital k + 1 in row
// k of t, centre j + 1 in column j, with zeros in the columns up to a
// multiple of four. u holds the same rows times their factor: 2 for the nd
// doubly occupied orbitals, 1 for the singly occupied one (orbital nd + 1,
// row nd), when single. Blocks of four orbitals of four centres are read
// from the columns of c and turned over in registers; lanes past the last
// orbital are not read at all. Returns false if a coefficient is not finite.
__attribute__((target("avx2,fma"))) bool transpose(const mat20& c, int n, int nd, bool single,
                                                   double (*t)[nmax], double (*u)[nmax]) {
  const int m = nd + (single ? 1 : 0);
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3), expo = _mm_set1_epi32(0x7F800000);
  __m128i nonfinite = _mm_setzero_si128();
  for (int k0 = 0; k0 < m; k0 += 4) {
    const __m128i used = _mm_cmpgt_epi32(_mm_set1_epi32(m - k0), lane);
    for (int j0 = 0; j0 < n; j0 += 4) {
      __m256d col[4];  // col[q]: orbitals k0 + 1 to k0 + 4 of centre j0 + q + 1
      for (int q = 0; q < 4; ++q) {
        const __m128 x =
            j0 + q < n ? _mm_maskload_ps(c.at(k0 + 1, j0 + q + 1), used) : _mm_setzero_ps();
        nonfinite = _mm_or_si128(
            nonfinite, _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(x), expo), expo));
        col[q] = _mm256_cvtps_pd(x);
      }
      const __m256d lo01 = _mm256_unpacklo_pd(col[0], col[1]);
      const __m256d hi01 = _mm256_unpackhi_pd(col[0], col[1]);
      const __m256d lo23 = _mm256_unpacklo_pd(col[2], col[3]);
      const __m256d hi23 = _mm256_unpackhi_pd(col[2], col[3]);
      const __m256d rows[4] = {
          _mm256_permute2f128_pd(lo01, lo23, 0x20), _mm256_permute2f128_pd(hi01, hi23, 0x20),
          _mm256_permute2f128_pd(lo01, lo23, 0x31), _mm256_permute2f128_pd(hi01, hi23, 0x31)};
      for (int r = 0; r < 4; ++r) {
        const int k = k0 + r;  // up to nmax - 1, as nmax is a multiple of four
        _mm256_store_pd(&t[k][j0], rows[r]);
        _mm256_store_pd(&u[k][j0], k < nd ? _mm256_add_pd(rows[r], rows[r]) : rows[r]);
      }
    }
  }
  return _mm_testz_si128(nonfinite, nonfinite);
}

// Four elements of one row, p(i, j0 + 1) to p(i, j0 + 4). Those past the
// diagonal are worked out along with the others (their terms are those of
// p(j, i), worked out again in row j) and dropped.
struct task {
  int i, j0;
};

constexpr int most_tasks = [] {
  int k = 0;
  for (int i = 1; i <= nmax; ++i) k += (i + 3) / 4;
  return k;
}();

// Row by row, so that the tasks of an order n are the first tasks_below[n].
constexpr std::array<task, most_tasks> tasks = [] {
  std::array<task, most_tasks> t{};
  int k = 0;
  for (int i = 1; i <= nmax; ++i)
    for (int j0 = 0; j0 < i; j0 += 4) t[static_cast<std::size_t>(k++)] = {i, j0};
  return t;
}();

constexpr std::array<int, nmax + 1> tasks_below = [] {
  std::array<int, nmax + 1> c{};
  for (int n = 1; n <= nmax; ++n)
    c[static_cast<std::size_t>(n)] = c[static_cast<std::size_t>(n - 1)] + (n + 3) / 4;
  return c;
}();

// Tasks worked on together: each step of one is a chain of an FMA and two
// conversions, so several independent chains keep the unit busy.
constexpr int width = 6;

// Works out the tasks b over the m steps of t and u (see transpose()).
// Leaves the rounded sums in out and returns true, or returns false, having
// rounded nothing further, when a step reached a midpoint: any midpoint in
// the quick form; in the careful form, only one that is not the exact sum.
// There, the product x is exact, so h is also the rounded sum of x and the
// sum so far, and TwoSum gives the exact error of that addition.
template <bool careful>
__attribute__((target("avx2,fma"))) bool run_tasks(const double (*t)[nmax], const double (*u)[nmax],
                                                   int m, const task* b, float (*out)[4]) {
  __m256d sum[width];
  for (int l = 0; l < width; ++l) sum[l] = _mm256_setzero_pd();
  for (int k = 0; k < m; ++k) {
    __m256i stop = _mm256_setzero_si256();
    for (int l = 0; l < width; ++l) {
      const __m256d a = _mm256_broadcast_sd(&u[k][b[l].i - 1]);
      const __m256d c = _mm256_load_pd(&t[k][b[l].j0]);
      const __m256d h = _mm256_fmadd_pd(a, c, sum[l]);
      __m256i on_mid = midpoint::on_midpoint(h);
      if constexpr (careful) {
        const __m256d x = _mm256_mul_pd(a, c);
        const __m256d y = _mm256_sub_pd(h, x);
        const __m256d err =
            _mm256_add_pd(_mm256_sub_pd(x, _mm256_sub_pd(h, y)), _mm256_sub_pd(sum[l], y));
        on_mid = _mm256_and_si256(
            on_mid, _mm256_castpd_si256(_mm256_cmp_pd(err, _mm256_setzero_pd(), _CMP_NEQ_OQ)));
      }
      stop = _mm256_or_si256(stop, on_mid);
      sum[l] = h;
    }
    if (!_mm256_testz_si256(stop, stop)) return false;
    // The x87 store's rounding, and its traps; then exactly back to double.
    for (int l = 0; l < width; ++l) sum[l] = _mm256_cvtps_pd(_mm256_cvtpd_ps(sum[l]));
  }
  for (int l = 0; l < width; ++l) _mm_storeu_ps(out[l], _mm256_cvtpd_ps(sum[l]));  // exact
  return true;
}

}  // namespace

__attribute__((target("avx2,fma"))) void bond_orders_avx2(const mat20& c, mat20& p, int n, int nd,
                                                          bool single) {
  const sse_traps traps;  // conversions trap as the x87 stores do
  alignas(32) double t[nmax][nmax], u[nmax][nmax];
  if (!transpose(c, n, nd, single, t, u)) return bond_orders_ext(c, p, n, nd, single);
  const int m = nd + (single ? 1 : 0);
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);

  const int count = tasks_below[static_cast<std::size_t>(n)];
  for (int first = 0; first < count; first += width) {
    // A last group of fewer tasks repeats its last one.
    task b[width];
    for (int l = 0; l < width; ++l)
      b[l] = tasks[static_cast<std::size_t>(first + l < count ? first + l : count - 1)];
    const int real = count - first < width ? count - first : width;
    float out[width][4];
    // Midpoints are common, as coefficients with few significant bits
    // abound, but nearly all of them are exact sums.
    if (run_tasks<false>(t, u, m, b, out) || run_tasks<true>(t, u, m, b, out)) {
      for (int l = 0; l < real; ++l) {
        const int i = b[l].i, j0 = b[l].j0, upto = i - j0 < 4 ? i - j0 : 4;
        // p(j0 + 1, i) to p(j0 + 4, i) lie side by side.
        _mm_maskstore_ps(&p(j0 + 1, i), _mm_cmpgt_epi32(_mm_set1_epi32(upto), lane),
                         _mm_loadu_ps(out[l]));
        for (int q = 0; q < upto; ++q) p(i, j0 + q + 1) = out[l][q];
      }
      continue;
    }
    for (int l = 0; l < real; ++l)
      for (int j = b[l].j0 + 1; j <= b[l].i && j <= b[l].j0 + 4; ++j) {
        const float v = bond_order_ext(c, b[l].i, j, nd, single);
        p(b[l].i, j) = v;
        p(j, b[l].i) = v;
      }
  }
}

}  // namespace orbset
