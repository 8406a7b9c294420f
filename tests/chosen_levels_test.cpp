// The exact solver on matrices whose eigenvalues were chosen in advance
// (chosen_levels.hpp): random orthogonal eigenvectors around chosen
// eigenvalues, with degenerate levels, zero levels, near-degenerate pairs
// and magnitudes from 1e-3 to 1e3. Eigenvalues are held to the chosen ones,
// eigenvectors to the chosen ones level by level: a degenerate (or nearly
// degenerate) level is compared as a subspace, never vector by vector.
//
// The tolerances are bounds, not fitted figures. With u = 2^-24, the 32-bit
// unit roundoff, and ||M|| the Frobenius norm of the chosen matrix:
// - Weyl's theorem gives |computed - chosen| <= ||E||_2 for each eigenvalue
//   in sorted order, E being everything the solver's matrix differs by:
//   the rounding of M to 32 bits (measured here exactly: ||E_in||_F); the
//   off-diagonal left when the threshold falls below 1e-6 / n of the
//   initial off-diagonal norm times sqrt 2 (each of the n (n - 1) elements
//   below that, so ||F||_F <= 1.5e-6 ||M||); and the rounding of the
//   rotations. Each rotation stores its 4 n elements rounded once from
//   64-bit significands (relative error u) with a sine and cosine whose
//   squares sum to 1 within 3 u: a backward error of at most 8 u ||A||_F
//   per rotation, and R rotations of independent errors add up as
//   8 u sqrt(R) ||M||. A bias in the solver's roundings would grow as R, not
//   sqrt(R), and break the bound at the larger orders.
// - The Davis-Kahan sin-theta theorem bounds the angle between a level's
//   computed eigenvectors and its chosen span by ||E||_2 / gap, gap being
//   the distance of the level's chosen values from the rest of the
//   eigenvalues less the eigenvalue error (so that computed values stay on
//   their side); the solver's vectors carry a further 8 u sqrt(R) from the
//   rotations gathered into them, and the projections worked out here in
//   double precision 1e-14 at most.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chosen_levels.hpp"
#include "fp_test.hpp"
#include "kernels/eigen.hpp"

namespace orbset {
namespace {

using test::chosen_levels;
using test::level;
using test::level_values;

constexpr double u = 0x1p-24;

int pos(int i, int j) { return i + (j * j - j) / 2; }  // i <= j, from 1

struct solved {
  std::vector<double> values;  // descending, as the solver leaves them
  std::vector<double> vectors; // column k (from 0) at k * n + i
  eigen_counts counts;
  double input_error = 0;      // ||E_in||_F: M rounded to 32 bits
};

solved solve_chosen(const chosen_levels& c, eigen_fn solve) {
  const int n = c.n;
  vec400 a, r;
  solved s;
  double e2 = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      const float v = static_cast<float>(c.at(i - 1, j - 1));
      a(pos(i, j)) = v;
      const double d = double(v) - c.at(i - 1, j - 1);
      e2 += d * d * (i == j ? 1 : 2);
    }
  s.input_error = std::sqrt(e2);
  solve(a, r, n, 0, &s.counts);
  for (int k = 1; k <= n; ++k) s.values.push_back(a(pos(k, k)));
  for (int k = 0; k < n * n; ++k) s.vectors.push_back(r(k + 1));
  return s;
}

struct levels_case {
  const char* name;
  std::vector<double> values;
};

std::vector<levels_case> cases() {
  return {
      {"twenty distinct levels", level_values({{-1.9, 1}, {-1.7, 1}, {-1.5, 1}, {-1.3, 1}, {-1.1, 1},
                                           {-0.9, 1}, {-0.7, 1}, {-0.5, 1}, {-0.3, 1}, {-0.1, 1},
                                           {0.1, 1}, {0.3, 1}, {0.5, 1}, {0.7, 1}, {0.9, 1},
                                           {1.1, 1}, {1.3, 1}, {1.5, 1}, {1.7, 1}, {1.9, 1}})},
      // Benzene's levels: 2, 1 twice, -1 twice, -2.
      {"benzene's levels", level_values({{2, 1}, {1, 2}, {-1, 2}, {-2, 1}})},
      {"pairs and a triple", level_values({{2.5, 2}, {1, 3}, {0, 2}, {-0.75, 2}, {-2, 3}})},
      {"one level ten times", level_values({{1.5, 10}, {-1, 5}, {0.25, 5}})},
      {"zero levels (nonbonding)", level_values({{0, 6}, {1.4, 2}, {-1.4, 2}, {2.2, 1}, {-2.2, 1}})},
      {"a near-degenerate pair", level_values({{1, 1}, {1 + 1e-9, 1}, {-0.5, 3}, {2, 1}})},
      {"small magnitudes", level_values({{2, 2}, {1, 3}, {-1, 3}, {-3, 4}}, 1e-3)},
      {"large magnitudes", level_values({{2, 2}, {1, 3}, {-1, 3}, {-3, 4}}, 1e3)},
      {"levels spread over six decades", level_values({{1e3, 1}, {10, 2}, {0.1, 3}, {1e-3, 2}, {-1, 2}, {-1e2, 1}})},
      {"one centre", level_values({{-0.7, 1}})},
      {"two centres, degenerate", level_values({{0.3, 2}})},
  };
}

// Groups of chosen values, in descending order, split where the gap to
// the next value exceeds split: those inside a group are compared as one
// subspace.
std::vector<std::vector<int>> levels_of(const std::vector<double>& desc, double split) {
  std::vector<std::vector<int>> groups{{0}};
  for (int k = 1; k < static_cast<int>(desc.size()); ++k) {
    if (desc[static_cast<std::size_t>(k - 1)] - desc[static_cast<std::size_t>(k)] > split) groups.emplace_back();
    groups.back().push_back(k);
  }
  return groups;
}

using ChosenLevels = fp_test;

TEST_F(ChosenLevels, EigenvaluesAndEigenspacesWithinTheirBounds) {
  const struct {
    const char* name;
    eigen_fn solve;
  } forms[] = {{"plain", eigen_plain}, {"run's", eigen}};
  std::mt19937_64 gen(2312);
  for (const levels_case& sc : cases())
    for (int trial = 0; trial < 4; ++trial) {
      const chosen_levels c = test::with_levels(sc.values, gen);
      const int n = c.n;
      std::vector<int> by_value(static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) by_value[static_cast<std::size_t>(k)] = k;
      std::stable_sort(by_value.begin(), by_value.end(),
                       [&](int x, int y) { return c.values[static_cast<std::size_t>(x)] > c.values[static_cast<std::size_t>(y)]; });
      std::vector<double> desc;
      double norm2 = 0;
      for (int k : by_value) {
        desc.push_back(c.values[static_cast<std::size_t>(k)]);
        norm2 += c.values[static_cast<std::size_t>(k)] * c.values[static_cast<std::size_t>(k)];
      }
      const double norm = std::sqrt(norm2);

      for (const auto& form : forms) {
        SCOPED_TRACE(std::string(sc.name) + ", trial " + std::to_string(trial) + ", " + form.name + " solver");
        const solved s = solve_chosen(c, form.solve);
        const double rotations = std::sqrt(static_cast<double>(s.counts.rotations));
        const double value_bound = s.input_error + 1.5e-6 * norm + 8 * u * rotations * norm;
        for (int k = 0; k < n; ++k)
          EXPECT_NEAR(s.values[static_cast<std::size_t>(k)], desc[static_cast<std::size_t>(k)], value_bound)
              << "eigenvalue " << k + 1;

        // Levels apart by more than a thousand times the eigenvalue bound
        // are told apart; closer values are one level here.
        for (const std::vector<int>& g : levels_of(desc, 1e3 * value_bound)) {
          const double top = desc[static_cast<std::size_t>(g.front())];
          const double bottom = desc[static_cast<std::size_t>(g.back())];
          double gap = INFINITY;
          if (g.front() > 0) gap = std::min(gap, desc[static_cast<std::size_t>(g.front() - 1)] - top);
          if (g.back() < n - 1) gap = std::min(gap, bottom - desc[static_cast<std::size_t>(g.back() + 1)]);
          const double angle_bound = (s.input_error + 1.5e-6 * norm + 8 * u * rotations * norm) /
                                         (gap - value_bound) +
                                     8 * u * rotations + 1e-14;  // and this test's own doubles
          // The chosen span of the level: the columns of q of its values.
          std::vector<int> span;
          for (int k : g) span.push_back(by_value[static_cast<std::size_t>(k)]);
          for (int k : g) {
            // The computed vector less its projection on the chosen span:
            // the sine of its angle to that span.
            double outside2 = 0, length2 = 0;
            std::vector<double> x(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = s.vectors[static_cast<std::size_t>(k * n + i)];
            std::vector<double> rest = x;
            for (int col : span) {
              double dot = 0;
              for (int i = 0; i < n; ++i) dot += c.vector(col, i) * x[static_cast<std::size_t>(i)];
              for (int i = 0; i < n; ++i) rest[static_cast<std::size_t>(i)] -= dot * c.vector(col, i);
            }
            for (int i = 0; i < n; ++i) {
              outside2 += rest[static_cast<std::size_t>(i)] * rest[static_cast<std::size_t>(i)];
              length2 += x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
            }
            EXPECT_NEAR(std::sqrt(length2), 1.0, 8 * u * rotations + n * u) << "vector " << k + 1;
            EXPECT_LE(std::sqrt(outside2), angle_bound)
                << "vector " << k + 1 << " of a level of " << g.size() << " at " << top;
          }
        }
      }
    }
}

}  // namespace
}  // namespace orbset
