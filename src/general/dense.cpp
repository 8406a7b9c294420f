#include "general/eigenpairs.hpp"

#include "general/lapack.hpp"

#include <stdexcept>
#include <string>

namespace orbset::general {

eigenpairs dense_eigenpairs(const couplings& c, const part& p, std::vector<int>& place) {
  eigenpairs e;
  e.m = static_cast<int>(p.centres.size());
  const auto m = static_cast<std::size_t>(e.m);
  e.values.resize(m);
  e.vectors.assign(m * m, 0.0);
  for (std::size_t k = 0; k < m; ++k) place[static_cast<std::size_t>(p.centres[k])] = static_cast<int>(k);
  // The lower triangle, column by column, is all dsyevd reads: column j
  // holds the diagonal term and the couplings with the later centres.
  for (std::size_t j = 0; j < m; ++j) {
    const auto centre = static_cast<std::size_t>(p.centres[j]);
    e.vectors[j * m + j] = c.diagonal[centre];
    for (std::size_t k = 0; k < c.neighbours[centre].size(); ++k) {
      const auto i = static_cast<std::size_t>(place[static_cast<std::size_t>(c.neighbours[centre][k])]);
      if (i > j) e.vectors[j * m + i] = c.values[centre][k];
    }
  }
  for (const int centre : p.centres) place[static_cast<std::size_t>(centre)] = -1;
  // dsyevd rather than dsyevr: every orbital is wanted, and divide and
  // conquer is the faster of the two for all of them.
  blas_threads_for(e.m);
  const lapack_int info = lapack().dsyevd(LAPACK_COL_MAJOR, 'V', 'L', e.m, e.vectors.data(), e.m, e.values.data());
  if (info != 0) throw std::runtime_error("the dense eigensolver did not converge (dsyevd info " + std::to_string(info) + ")");
  return e;
}

}  // namespace orbset::general
