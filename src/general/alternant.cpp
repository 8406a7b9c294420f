#include "general/eigenpairs.hpp"

#include "general/lapack.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace orbset::general {

namespace {

// A singular value below this fraction of the largest is worked out again
// from B itself (see alternant_eigenpairs).
constexpr double near_zero = 1e-2;

void check(lapack_int info, const char* what) {
  if (info != 0) throw std::runtime_error(std::string(what) + " did not converge (info " + std::to_string(info) + ")");
}

// Uniform in [-1, 1) from a fixed seed (splitmix64): the start of the
// complement below, the same on every run and every machine.
double next_uniform(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

// An orthonormal basis, a × (a − r) column by column, of the complement of
// the r orthonormal columns of u (a × r): random columns with u projected
// out twice (once leaves rounding errors of the size the first projection
// removed; twice is enough), then made orthonormal by a QR factorisation.
std::vector<double> complement(const std::vector<double>& u, int a, int r) {
  const int k = a - r;
  const auto ua = static_cast<std::size_t>(a), uk = static_cast<std::size_t>(k);
  std::vector<double> x(ua * uk, 0.0);
  if (k == 0) return x;
  if (r == 0) {
    for (std::size_t i = 0; i < ua; ++i) x[i * ua + i] = 1.0;
    return x;
  }
  std::uint64_t state = 0x6F72627365740000ULL;
  for (double& v : x) v = next_uniform(state);
  std::vector<double> t(static_cast<std::size_t>(r) * uk);
  for (int pass = 0; pass < 2; ++pass) {
    lapack().dgemm(CblasColMajor, CblasTrans, CblasNoTrans, r, k, a, 1.0, u.data(), a, x.data(), a, 0.0, t.data(), r);
    lapack().dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, a, k, r, -1.0, u.data(), a, t.data(), r, 1.0, x.data(), a);
  }
  std::vector<double> tau(uk);
  check(lapack().dgeqrf(LAPACK_COL_MAJOR, a, k, x.data(), a, tau.data()), "the QR factorisation");
  check(lapack().dorgqr(LAPACK_COL_MAJOR, a, k, k, x.data(), a, tau.data()), "the QR factorisation");
  return x;
}

// One singular triplet of B: B v = σ u and Bᵀ u = σ v.
struct triplet {
  double sigma;
  const double* u;  // a values
  const double* v;  // b values
};

}  // namespace

eigenpairs alternant_eigenpairs(const couplings& couples, const part& p, std::vector<int>& place) {
  const int m = static_cast<int>(p.centres.size());
  // The larger set is "big" (a centres), the smaller "small" (b centres);
  // each holds its centres' rows in the part.
  std::vector<int> sets[2];
  for (int k = 0; k < m; ++k) sets[p.side[static_cast<std::size_t>(k)]].push_back(k);
  const bool swap = sets[0].size() < sets[1].size();
  const std::vector<int>& big = sets[swap ? 1 : 0];
  const std::vector<int>& small = sets[swap ? 0 : 1];
  const int a = static_cast<int>(big.size()), b = static_cast<int>(small.size());
  const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);

  // B: the couplings from the small set (columns) to the big set (rows),
  // each small centre's column from its neighbours, all in the big set.
  std::vector<double> bm(ua * ub, 0.0);
  for (std::size_t r = 0; r < ua; ++r) place[static_cast<std::size_t>(p.centres[static_cast<std::size_t>(big[r])])] = static_cast<int>(r);
  for (std::size_t c = 0; c < ub; ++c) {
    const auto centre = static_cast<std::size_t>(p.centres[static_cast<std::size_t>(small[c])]);
    const std::vector<int>& next = couples.neighbours[centre];
    for (std::size_t k = 0; k < next.size(); ++k)
      bm[c * ua + static_cast<std::size_t>(place[static_cast<std::size_t>(next[k])])] = couples.values[centre][k];
  }
  for (std::size_t r = 0; r < ua; ++r) place[static_cast<std::size_t>(p.centres[static_cast<std::size_t>(big[r])])] = -1;

  // The right singular vectors V are the eigenvectors of BᵀB, at the
  // smaller order and for about half the work of B's singular value
  // decomposition; each σ is |B v|, and u = B v / σ. Squaring B costs the
  // small σ their digits (a zigzag edge's levels lie at 1e-4 and far below
  // in large flakes) and B v / σ then divides rounding errors by them, so
  // the levels with σ below near_zero times the largest are worked out
  // again from B: their u are taken in the complement U⊥ of the others',
  // and the singular value decomposition of the small block U⊥ᵀ B V_small
  // gives their σ, u and v. Since VᵀBᵀBV is diagonal to within rounding
  // whatever the gaps, and the other u are orthogonal to within rounding
  // over near_zero², B is block diagonal in these bases to within about
  // 1e-14 |B|: each σ is as good as from B's own decomposition.
  //
  // B is first scaled by a power of two (exactly) to a largest element
  // between 1/2 and 1, so that squaring it neither overflows nor underflows
  // whatever the couplings' size; the σ are scaled back at the end.
  double largest_element = 0;
  for (const double x : bm) largest_element = std::max(largest_element, std::fabs(x));
  int exponent = 0;
  if (largest_element > 0) {
    std::frexp(largest_element, &exponent);
    for (double& x : bm) x = std::ldexp(x, -exponent);
  }
  std::vector<double> v(ub * ub), lambda(ub), w(ua * ub), sigma(ub);
  blas_threads_for(b);
  if (b > 0) {
    lapack().dsyrk(CblasColMajor, CblasLower, CblasTrans, b, a, 1.0, bm.data(), a, 0.0, v.data(), b);
    check(lapack().dsyevd(LAPACK_COL_MAJOR, 'V', 'L', b, v.data(), b, lambda.data()), "the eigensolver of BᵀB (dsyevd)");
    lapack().dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, a, b, b, 1.0, bm.data(), a, v.data(), b, 0.0, w.data(), a);
    for (std::size_t k = 0; k < ub; ++k) sigma[k] = lapack().dnrm2(a, w.data() + k * ua, 1);
  }
  const double largest = b > 0 ? *std::max_element(sigma.begin(), sigma.end()) : 0.0;
  // λ increase, so the near-zero levels come first: s of them.
  std::size_t s = 0;
  while (s < ub && !(sigma[s] >= near_zero * largest && sigma[s] > 0)) ++s;
  const std::size_t r = ub - s;
  std::vector<double> u_big(ua * r);
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t i = 0; i < ua; ++i) u_big[j * ua + i] = w[(s + j) * ua + i] / sigma[s + j];

  // The rest: a − r left vectors, s of them paired with the near-zero v,
  // and the a − b beyond them the big set's own non-bonding levels.
  const int rest = a - static_cast<int>(r);
  const auto urest = static_cast<std::size_t>(rest);
  const std::vector<double> perp = complement(u_big, a, static_cast<int>(r));
  const int is = static_cast<int>(s);
  std::vector<double> y(urest * urest, 0.0), zt(s * s), sigma_small(s);
  if (s > 0) {
    std::vector<double> small_block(urest * s);
    lapack().dgemm(CblasColMajor, CblasTrans, CblasNoTrans, rest, is, a, 1.0, perp.data(), a, w.data(), a, 0.0,
                small_block.data(), rest);
    check(lapack().dgesdd(LAPACK_COL_MAJOR, 'A', rest, is, small_block.data(), rest, sigma_small.data(), y.data(), rest,
                         zt.data(), is),
          "the singular value decomposition of the near-zero block (dgesdd)");
  } else {
    for (std::size_t i = 0; i < urest; ++i) y[i * urest + i] = 1.0;
  }
  std::vector<double> u_rest(ua * urest), v_small(ub * s);
  if (rest > 0)
    lapack().dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, a, rest, rest, 1.0, perp.data(), a, y.data(), rest, 0.0,
                u_rest.data(), a);
  if (s > 0)
    lapack().dgemm(CblasColMajor, CblasNoTrans, CblasTrans, b, is, is, 1.0, v.data(), b, zt.data(), is, 0.0,
                v_small.data(), b);
  for (double& x : sigma) x = std::ldexp(x, exponent);
  for (double& x : sigma_small) x = std::ldexp(x, exponent);

  // Every triplet, σ decreasing.
  std::vector<triplet> triplets;
  triplets.reserve(ub);
  for (std::size_t j = r; j-- > 0;) triplets.push_back({sigma[s + j], u_big.data() + j * ua, v.data() + (s + j) * ub});
  for (std::size_t t = 0; t < s; ++t) triplets.push_back({sigma_small[t], u_rest.data() + t * ua, v_small.data() + t * ub});

  eigenpairs out;
  out.m = m;
  out.values.assign(static_cast<std::size_t>(m), 0.0);
  out.vectors.assign(static_cast<std::size_t>(m) * static_cast<std::size_t>(m), 0.0);
  const double half = 1.0 / std::sqrt(2.0);
  std::size_t k = 0;  // the next column, in increasing eigenvalue
  // (u, −v) belongs to −σ, (u, v) to +σ: [[0, B], [Bᵀ, 0]] (u, ±v) =
  // (±B v, Bᵀ u) = ±σ (u, ±v), since B v = σ u and Bᵀ u = σ v.
  auto pair_column = [&](const triplet& t, double sign) {
    double* col = out.vectors.data() + k * static_cast<std::size_t>(m);
    for (std::size_t i = 0; i < ua; ++i) col[big[i]] = half * t.u[i];
    for (std::size_t i = 0; i < ub; ++i) col[small[i]] = sign * half * t.v[i];
    out.values[k++] = sign * t.sigma;
  };
  for (const triplet& t : triplets) pair_column(t, -1.0);
  for (std::size_t t = s; t < urest; ++t) {  // the big set's extra non-bonding levels
    double* col = out.vectors.data() + k++ * static_cast<std::size_t>(m);
    for (std::size_t i = 0; i < ua; ++i) col[big[i]] = u_rest[t * ua + i];
  }
  for (std::size_t t = triplets.size(); t-- > 0;) pair_column(triplets[t], 1.0);
  return out;
}

}  // namespace orbset::general
