#include "general/eigenpairs.hpp"

#include "general/lapack.hpp"

#include <stdexcept>
#include <string>

namespace orbset::general {

eigenpairs dense_eigenpairs(const matrix& h, const part& p) {
  eigenpairs e;
  e.m = static_cast<int>(p.centres.size());
  const auto m = static_cast<std::size_t>(e.m);
  e.values.resize(m);
  e.vectors.resize(m * m);
  // The lower triangle, column by column, is all dsyevd reads.
  for (std::size_t j = 0; j < m; ++j)
    for (std::size_t i = j; i < m; ++i) e.vectors[j * m + i] = h(p.centres[i], p.centres[j]);
  // dsyevd rather than dsyevr: every orbital is wanted, and divide and
  // conquer is the faster of the two for all of them.
  blas_threads_for(e.m);
  const lapack_int info = lapack().dsyevd(LAPACK_COL_MAJOR, 'V', 'L', e.m, e.vectors.data(), e.m, e.values.data());
  if (info != 0) throw std::runtime_error("the dense eigensolver did not converge (dsyevd info " + std::to_string(info) + ")");
  return e;
}

}  // namespace orbset::general
