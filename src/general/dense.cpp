#include "general/eigenpairs.hpp"

#include <lapacke.h>

#include <stdexcept>

namespace orbset::general {

matrix part_matrix(const matrix& h, const part& p) {
  matrix a;
  a.n = static_cast<int>(p.centres.size());
  const auto m = static_cast<std::size_t>(a.n);
  a.a.resize(m * m);
  for (std::size_t j = 0; j < m; ++j)
    for (std::size_t i = 0; i < m; ++i) a.a[j * m + i] = h(p.centres[i], p.centres[j]);
  return a;
}

eigenpairs dense_eigenpairs(matrix a) {
  eigenpairs e;
  e.m = a.n;
  e.values.resize(static_cast<std::size_t>(a.n));
  // dsyevd rather than dsyevr: every orbital is wanted, and divide and
  // conquer is the faster of the two for all of them (bench/general.md).
  const lapack_int info = LAPACKE_dsyevd(LAPACK_COL_MAJOR, 'V', 'L', a.n, a.a.data(), a.n, e.values.data());
  if (info != 0) throw std::runtime_error("the dense eigensolver did not converge (dsyevd info " + std::to_string(info) + ")");
  e.vectors = std::move(a.a);
  return e;
}

}  // namespace orbset::general
