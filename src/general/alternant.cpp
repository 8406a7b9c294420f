#include "general/eigenpairs.hpp"

#include <lapacke.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace orbset::general {

eigenpairs alternant_eigenpairs(const matrix& h, const part& p) {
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

  // B: the couplings from the small set (columns) to the big set (rows).
  std::vector<double> bm(ua * ub);
  for (std::size_t c = 0; c < ub; ++c)
    for (std::size_t r = 0; r < ua; ++r)
      bm[c * ua + r] = h(p.centres[static_cast<std::size_t>(big[r])], p.centres[static_cast<std::size_t>(small[c])]);

  // B = U Σ Vᵀ in full: σ decreasing, U a × a (its last a − b columns span
  // the big set's non-bonding levels), Vᵀ b × b. The singular value
  // decomposition, not the eigenpairs of BᵀB: squaring B would leave the
  // small σ of a zigzag edge's levels (1e-4 and below in large flakes) with
  // too few correct digits.
  std::vector<double> sigma(ub), u(ua * ua), vt(ub * ub);
  const lapack_int info = LAPACKE_dgesdd(LAPACK_COL_MAJOR, 'A', a, b, bm.data(), a, sigma.data(), u.data(), a,
                                         vt.data(), b);
  if (info != 0) throw std::runtime_error("the singular value decomposition did not converge (dgesdd info " + std::to_string(info) + ")");

  eigenpairs out;
  out.m = m;
  out.values.assign(static_cast<std::size_t>(m), 0.0);
  out.vectors.assign(static_cast<std::size_t>(m) * static_cast<std::size_t>(m), 0.0);
  const double half = 1.0 / std::sqrt(2.0);
  std::size_t k = 0;  // the next column, in increasing eigenvalue
  // (u, −v) belongs to −σ, (u, v) to +σ: [[0, B], [Bᵀ, 0]] (u, ±v) =
  // (±B v, Bᵀ u) = ±σ (u, ±v), since B v = σ u and Bᵀ u = σ v.
  auto pair_column = [&](std::size_t t, double sign) {
    double* col = out.vectors.data() + k * static_cast<std::size_t>(m);
    for (std::size_t i = 0; i < ua; ++i) col[big[i]] = half * u[t * ua + i];
    for (std::size_t i = 0; i < ub; ++i) col[small[i]] = sign * half * vt[i * ub + t];
    out.values[k++] = sign * sigma[t];
  };
  for (std::size_t t = 0; t < ub; ++t) pair_column(t, -1.0);
  for (std::size_t t = ub; t < ua; ++t) {  // the big set's extra non-bonding levels
    double* col = out.vectors.data() + k++ * static_cast<std::size_t>(m);
    for (std::size_t i = 0; i < ua; ++i) col[big[i]] = u[t * ua + i];
  }
  for (std::size_t t = ub; t-- > 0;) pair_column(t, 1.0);
  return out;
}

}  // namespace orbset::general
