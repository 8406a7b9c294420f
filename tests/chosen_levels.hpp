// Symmetric matrices with eigenvalues chosen in advance, for the solver
// tests: M = Q diag(values) Q^T with Q a random orthogonal matrix, all in
// double precision and sharing nothing with the program's solver. The
// chosen values and the columns of Q are the exact eigenpairs of M (to the
// double rounding of the product); equal values make a degenerate level
// whose eigenvectors are any orthonormal basis of the span of their columns.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace orbset::test {

struct chosen_levels {
  int n = 0;
  std::vector<double> values;  // as chosen, in the order of the columns of q
  std::vector<double> q;       // n x n row-major, orthogonal; column k goes with values[k]
  std::vector<double> m;       // n x n row-major, symmetric: q diag(values) q^T
  double at(int i, int j) const { return m[static_cast<std::size_t>(i * n + j)]; }
  double vector(int k, int i) const { return q[static_cast<std::size_t>(i * n + k)]; }
};

// A random orthogonal n x n matrix, row-major, distributed uniformly over
// the orthogonal group: the Q of the QR factorisation of a matrix of
// independent standard normal entries, by Householder reflections, with
// the signs of R's diagonal moved into Q.
inline std::vector<double> random_orthogonal(int n, std::mt19937_64& gen) {
  const auto N = static_cast<std::size_t>(n);
  std::normal_distribution<double> normal;
  std::vector<double> a(N * N);
  for (double& x : a) x = normal(gen);
  auto A = [&](std::size_t i, std::size_t j) -> double& { return a[i * N + j]; };
  std::vector<double> q(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i) q[i * N + i] = 1.0;
  std::vector<double> sign(N, 1.0), v(N);
  for (std::size_t k = 0; k < N; ++k) {
    // The reflection I - 2 v v^T / (v^T v) that maps column k below the
    // diagonal onto -sign(a_kk) |x| e_k.
    double norm = 0;
    for (std::size_t i = k; i < N; ++i) norm += A(i, k) * A(i, k);
    norm = std::sqrt(norm);
    const double alpha = A(k, k) >= 0 ? -norm : norm;
    sign[k] = alpha >= 0 ? 1.0 : -1.0;  // the sign of R's diagonal entry
    for (std::size_t i = 0; i < N; ++i) v[i] = i < k ? 0.0 : A(i, k);
    v[k] -= alpha;
    double vv = 0;
    for (std::size_t i = k; i < N; ++i) vv += v[i] * v[i];
    if (vv == 0) continue;
    for (std::size_t j = k; j < N; ++j) {  // A <- H A
      double d = 0;
      for (std::size_t i = k; i < N; ++i) d += v[i] * A(i, j);
      for (std::size_t i = k; i < N; ++i) A(i, j) -= 2 * d / vv * v[i];
    }
    for (std::size_t i = 0; i < N; ++i) {  // Q <- Q H
      double d = 0;
      for (std::size_t j = k; j < N; ++j) d += q[i * N + j] * v[j];
      for (std::size_t j = k; j < N; ++j) q[i * N + j] -= 2 * d / vv * v[j];
    }
  }
  // Q R with R's diagonal made positive: column k of Q times its sign.
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t k = 0; k < N; ++k) q[i * N + k] *= sign[k];
  return q;
}

// The matrix with these eigenvalues and random orthonormal eigenvectors.
inline chosen_levels with_levels(const std::vector<double>& values, std::mt19937_64& gen) {
  chosen_levels c;
  c.n = static_cast<int>(values.size());
  c.values = values;
  c.q = random_orthogonal(c.n, gen);
  const auto N = static_cast<std::size_t>(c.n);
  c.m.assign(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      double s = 0;
      for (std::size_t k = 0; k < N; ++k) s += c.q[i * N + k] * values[k] * c.q[j * N + k];
      c.m[i * N + j] = c.m[j * N + i] = s;
    }
  return c;
}

// A list of eigenvalues made of levels, each a value and how many times it occurs (its
// degeneracy), scaled by scale.
struct level {
  double value;
  int times;
};
inline std::vector<double> level_values(std::initializer_list<level> levels, double scale = 1.0) {
  std::vector<double> v;
  for (const level& l : levels)
    for (int t = 0; t < l.times; ++t) v.push_back(l.value * scale);
  return v;
}

}  // namespace orbset::test
