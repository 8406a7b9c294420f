// An independent eigensolver for tests: cyclic Jacobi in double precision to
// convergence, sharing nothing with the program's own solver.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace orbset::test {

// m is symmetric n x n, row-major. values receives the eigenvalues, and the
// columns of vectors (row-major n x n) the eigenvectors, in the same order,
// unsorted.
inline void jacobi_reference(std::vector<double> m, int n, std::vector<double>& values,
                             std::vector<double>& vectors) {
  auto at = [&](std::vector<double>& v, int i, int j) -> double& { return v[static_cast<std::size_t>(i * n + j)]; };
  vectors.assign(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) at(vectors, i, i) = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) off += at(m, i, j) * at(m, i, j);
    if (off < 1e-30) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (at(m, p, q) == 0) continue;
        double theta = (at(m, q, q) - at(m, p, p)) / (2 * at(m, p, q));
        double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          double mkp = at(m, k, p), mkq = at(m, k, q);
          at(m, k, p) = c * mkp - s * mkq;
          at(m, k, q) = s * mkp + c * mkq;
        }
        for (int k = 0; k < n; ++k) {
          double mpk = at(m, p, k), mqk = at(m, q, k);
          at(m, p, k) = c * mpk - s * mqk;
          at(m, q, k) = s * mpk + c * mqk;
        }
        for (int k = 0; k < n; ++k) {
          double vkp = at(vectors, k, p), vkq = at(vectors, k, q);
          at(vectors, k, p) = c * vkp - s * vkq;
          at(vectors, k, q) = s * vkp + c * vkq;
        }
      }
  }
  values.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = at(m, i, i);
}

}  // namespace orbset::test
