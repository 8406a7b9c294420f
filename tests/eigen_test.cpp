// The Jacobi solver on matrices whose spectra and vectors are known, bit for
// bit where the arithmetic fixes them, and against an independent
// double-precision solver on random matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "jacobi_reference.hpp"
#include "kernels/eigen.hpp"
#include "run/program/signal_end.hpp"

namespace orbset {
namespace {

int pos(int i, int j) { return i + (j * j - j) / 2; }  // i <= j

// Packed triangle of the symmetric matrix with the given diagonal and the
// listed off-diagonal elements.
struct packed {
  vec400 a;
  int n;
  packed(std::vector<float> diag, std::vector<std::pair<std::pair<int, int>, float>> off = {})
      : n(static_cast<int>(diag.size())) {
    for (int i = 1; i <= n; ++i) a(pos(i, i)) = diag[static_cast<std::size_t>(i - 1)];
    for (auto& [ij, v] : off) a(pos(std::min(ij.first, ij.second), std::max(ij.first, ij.second))) = v;
  }
};

packed chain(int n) {
  std::vector<std::pair<std::pair<int, int>, float>> off;
  for (int i = 1; i < n; ++i) off.push_back({{i, i + 1}, 1.0f});
  return packed(std::vector<float>(static_cast<std::size_t>(n), 0.0f), off);
}

packed ring(int n) {
  packed p = chain(n);
  p.a(pos(1, n)) = 1.0f;
  return p;
}

using Eigen = fp_test;

// The plain solver and the one the run calls (the scheduled form, where the
// machine has it): every case below holds for both.
struct form {
  const char* name;
  eigen_fn solve;
};
const form forms[] = {{"plain", eigen_plain}, {"run's", eigen}};

void expect_columns(const vec400& r, int n, const std::vector<std::vector<double>>& cols, double tol) {
  for (int k = 1; k <= n; ++k)
    for (int i = 1; i <= n; ++i)
      EXPECT_NEAR(r((k - 1) * n + i), cols[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i - 1)], tol)
          << "vector " << k << " component " << i;
}

// Matrices whose spectra are known in closed form, with the work the
// threshold levels take and, where the arithmetic fixes them, exact bits.
struct known_case {
  const char* name;
  packed matrix;
  int levels, sweeps, rotations;
  std::vector<float> values;                 // descending
  double value_tol;                          // 0: bit for bit
  std::vector<std::vector<double>> vectors;  // to four decimals
  std::vector<std::pair<int, std::uint32_t>> a_bits, r_bits;  // (position, bits)
};

TEST_F(Eigen, KnownSpectra) {
  // 2 cos(k pi / 5): the golden ratio and its inverse.
  const float phi = static_cast<float>((1 + std::sqrt(5.0)) / 2);
  const known_case cases[] = {
      // One rotation with x = 0 makes the pair exactly +1 and -1; sin and cos
      // are the floats just below and above 1/sqrt(2) (0x3F3504F3 and
      // 0x3F3504F4), and position 2 keeps the residue 3 2^-25.
      {"two centres", packed({0.0f, 0.0f}, {{{1, 2}, 1.0f}}), 21, 22, 1, {1.0f, -1.0f}, 0,
       {{0.7071, 0.7071}, {-0.7071, 0.7071}},
       {{2, 0x33C00000u}},
       {{1, 0x3F3504F4u}, {2, 0x3F3504F3u}, {3, 0xBF3504F3u}, {4, 0x3F3504F4u}}},
      {"chain of four", chain(4), 11, 21, 19, {phi, phi - 1, 1 - phi, -phi}, 1e-6,
       {{0.3717, 0.6015, 0.6015, 0.3717},
        {-0.6015, -0.3717, 0.3717, 0.6015},
        {0.6015, -0.3717, -0.3717, 0.6015},
        {-0.3717, 0.6015, -0.6015, 0.3717}},
       {},
       {}},
      // Each member of a degenerate pair is a value of its own, and their
      // order follows from it.
      {"ring of six", ring(6), 9, 18, 41, {1.9999996f, 1.0f, 0.99999994f, -0.99999976f, -1.0f, -2.0f}, 0,
       {{0.4082, 0.4082, 0.4082, 0.4082, 0.4082, 0.4082},
        {0.1037, -0.4400, -0.5437, -0.1037, 0.4400, 0.5437},
        {-0.5680, -0.3738, 0.1942, 0.5680, 0.3738, -0.1942},
        {-0.2888, -0.2885, 0.5774, -0.2888, -0.2885, 0.5774},
        {0.4999, -0.5001, 0.0001, 0.4999, -0.5001, 0.0001},
        {-0.4082, 0.4082, -0.4082, 0.4082, -0.4082, 0.4082}},
       {},
       {}},
  };
  for (const form& f : forms)
    for (const known_case& kc : cases) {
      SCOPED_TRACE(std::string(kc.name) + ", " + f.name + " solver");
      packed p = kc.matrix;
      vec400 r;
      eigen_counts c;
      f.solve(p.a, r, p.n, 0, &c);
      EXPECT_EQ(c.levels, kc.levels);
      EXPECT_EQ(c.sweeps, kc.sweeps);
      EXPECT_EQ(c.rotations, kc.rotations);
      for (int k = 1; k <= p.n; ++k) {
        const float want = kc.values[static_cast<std::size_t>(k - 1)];
        if (kc.value_tol == 0) {
          EXPECT_EQ(bits(p.a(pos(k, k))), bits(want)) << "value " << k;
        } else {
          EXPECT_NEAR(p.a(pos(k, k)), want, kc.value_tol) << "value " << k;
        }
      }
      expect_columns(r, p.n, kc.vectors, 0.5e-4);
      for (const auto& [at, want] : kc.a_bits) EXPECT_EQ(bits(p.a(at)), want) << "a(" << at << ")";
      for (const auto& [at, want] : kc.r_bits) EXPECT_EQ(bits(r(at)), want) << "r(" << at << ")";
    }
}

// anrmx is about 1e-6/n of the first norm, so the number of threshold levels
// depends on n alone: the smallest L with n^-L <= 1e-6/n, give or take the
// rounding of thr and anrmx, which decides only for n = 10.
TEST_F(Eigen, ThresholdLevelsFollowFromTheOrder) {
  const int levels[21] = {0, 0, 21, 14, 11, 10, 9, 9, 8, 8, 0, 7, 7, 7, 7, 7, 6, 6, 6, 6, 6};
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1.5f, 1.5f);
  for (int n = 2; n <= 20; ++n) {
    for (int trial = 0; trial < 3; ++trial) {
      packed p = trial == 0 ? chain(n) : packed(std::vector<float>(static_cast<std::size_t>(n), 0.0f));
      if (trial > 0)
        for (int j = 1; j <= n; ++j)
          for (int i = 1; i <= j; ++i) p.a(pos(i, j)) = u(gen);
      vec400 r;
      eigen_counts c;
      eigen(p.a, r, n, 0, &c);
      if (n == 10) {
        EXPECT_TRUE(c.levels == 7 || c.levels == 8) << "n = 10, levels " << c.levels;
      } else {
        EXPECT_EQ(c.levels, levels[n]) << "n = " << n;
      }
    }
  }
}

struct sort_case {
  std::vector<float> diag;
  std::vector<float> values;  // diagonal after the call
  std::vector<int> units;     // column k is the unit vector e_units[k]
};

// Without off-diagonal elements nothing rotates and the strict exchange sort
// alone decides: among equal values the order its exchanges leave, which is
// not the order before the sort.
TEST_F(Eigen, ExchangeSortOrderAmongEqualValues) {
  const sort_case cases[] = {
      {{1, 2, 3}, {3, 2, 1}, {3, 2, 1}},
      {{2, 2, 3}, {3, 2, 2}, {3, 2, 1}},
      {{1, 3, 3}, {3, 3, 1}, {2, 3, 1}},
      {{5, 5, 5}, {5, 5, 5}, {1, 2, 3}},
  };
  for (const form& f : forms)
    for (const auto& sc : cases) {
      SCOPED_TRACE(f.name);
      packed p(sc.diag);
      vec400 r;
      eigen_counts c;
      f.solve(p.a, r, 3, 0, &c);
      EXPECT_EQ(c.rotations, 0);
      for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(p.a(pos(k, k)), sc.values[static_cast<std::size_t>(k - 1)]);
        for (int i = 1; i <= 3; ++i)
          EXPECT_EQ(r((k - 1) * 3 + i), i == sc.units[static_cast<std::size_t>(k - 1)] ? 1.0f : 0.0f)
              << "diag " << sc.diag[0] << sc.diag[1] << sc.diag[2] << " column " << k << " row " << i;
      }
    }
}

TEST_F(Eigen, ValuesOnlyLeavesVectorsAloneAndGivesTheSameBits) {
  for (const form& f : forms) {
    SCOPED_TRACE(f.name);
    packed with = ring(6), without = ring(6);
    vec400 r, untouched;
    for (int k = 1; k <= 400; ++k) untouched(k) = static_cast<float>(k);
    vec400 r2 = untouched;
    f.solve(with.a, r, 6, 0, nullptr);
    f.solve(without.a, r2, 6, 1, nullptr);
    for (int k = 1; k <= 21; ++k) EXPECT_EQ(bits(with.a(k)), bits(without.a(k))) << k;
    for (int k = 1; k <= 400; ++k) EXPECT_EQ(bits(r2(k)), bits(untouched(k))) << k;
  }
}

TEST_F(Eigen, SmallOrders) {
  for (const form& f : forms) {
    SCOPED_TRACE(f.name);
    packed one({-0.75f});
    vec400 r;
    r(2) = 9.0f;
    f.solve(one.a, r, 1, 0, nullptr);
    EXPECT_EQ(one.a(1), -0.75f);
    EXPECT_EQ(r(1), 1.0f);
    EXPECT_EQ(r(2), 9.0f);  // positions beyond n*n are never touched

    for (int n : {0, -3}) {
      vec400 a, v;
      a(1) = 4.0f;
      v(1) = 5.0f;
      f.solve(a, v, n, 0, nullptr);
      EXPECT_EQ(a(1), 4.0f);
      EXPECT_EQ(v(1), 5.0f);
    }
  }
}

TEST(Endless, NonFiniteWithCouplingOnly) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    std::vector<float> diag;
    float off;
    bool endless;
  } rows[] = {
      {{0, 0}, 1.0f, false},   {{inf, 0}, 1.0f, true},  {{inf, 0}, 0.0f, false},
      {{nan, 0}, -0.0f, false}, {{0, 0}, nan, true},     {{0, 0}, inf, true},
      {{0, 0}, -inf, true},
  };
  for (const auto& rw : rows) {
    packed p(rw.diag, {{{1, 2}, rw.off}});
    EXPECT_EQ(endless(p.a, 2), rw.endless) << rw.diag[0] << " " << rw.off;
  }
}

// Under the program's signal end, squares 1E30 for the norm of a matrix of
// order 2, which overflows at its store, in the run's mode or with underflow
// masked besides.
void overflow_in_eigen(bool underflow_masked) {
  install_signal_end();
  fpsetup();
  if (underflow_masked) {
    std::uint16_t cw = 0;
    asm volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<std::uint16_t>(cw | fp_underflow);
    asm volatile("fldcw %0" : : "m"(cw));
  }
  packed p({0.0f, 0.0f}, {{{1, 2}, 1.0E30f}});
  vec400 r;
  eigen(p.a, r, 2, 0, nullptr);
  std::exit(0);
}

// A trap in the solver's own stores is told in the backtrace as a frame of
// eigen() itself, whichever form eigen() runs: the scheduled one (where the
// machine has it) in the run's mode, the plain one when underflow does not
// trap, as on every machine without AVX2 and FMA.
TEST(EigenTrap, BacktraceNamesEigenOnBothPaths) {
  for (const bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "underflow masked" : "run's mode");
    EXPECT_EXIT(overflow_in_eigen(masked), ::testing::KilledBySignal(SIGFPE),
                "#0  0x[0-9a-f]+ in orbset::eigen\\(orbset::vec400&, orbset::vec400&, int, int, "
                "orbset::eigen_counts\\*\\)");
  }
}

TEST_F(Eigen, AgreesWithADoublePrecisionSolverOnRandomMatrices) {
  std::mt19937 gen(20261215);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  std::bernoulli_distribution sparse(0.4);
  for (int n = 1; n <= 20; ++n) {
    for (int trial = 0; trial < 25; ++trial) {
      packed p(std::vector<float>(static_cast<std::size_t>(n), 0.0f));
      std::vector<double> m(static_cast<std::size_t>(n * n));
      double norm = 0;
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= j; ++i) {
          float v = (i != j && sparse(gen)) ? 0.0f : u(gen);
          p.a(pos(i, j)) = v;
          m[static_cast<std::size_t>((i - 1) * n + j - 1)] = v;
          m[static_cast<std::size_t>((j - 1) * n + i - 1)] = v;
          norm += double(v) * v * (i == j ? 1 : 2);
        }
      norm = std::sqrt(norm);
      std::vector<double> vals, vecs;
      test::jacobi_reference(m, n, vals, vecs);
      std::vector<int> order(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
      std::sort(order.begin(), order.end(), [&](int x, int y) { return vals[static_cast<std::size_t>(x)] > vals[static_cast<std::size_t>(y)]; });

      vec400 r;
      eigen(p.a, r, n, 0);
      const double tol = 1e-5 * (1 + norm) * n;
      for (int k = 1; k <= n; ++k) {
        const double got = p.a(pos(k, k));
        const auto ref = static_cast<std::size_t>(order[static_cast<std::size_t>(k - 1)]);
        EXPECT_NEAR(got, vals[ref], tol) << "n " << n << " trial " << trial << " value " << k;
        if (k > 1) {
          EXPECT_GE(p.a(pos(k - 1, k - 1)), p.a(pos(k, k)));
        }
        // Vectors of well separated values match the reference up to sign.
        double gap = 1e9;
        for (int j = 0; j < n; ++j)
          if (static_cast<std::size_t>(j) != ref) gap = std::min(gap, std::fabs(vals[static_cast<std::size_t>(j)] - vals[ref]));
        if (gap > 1e-2 * (1 + norm)) {
          double dot = 0;
          for (int i = 1; i <= n; ++i) dot += r((k - 1) * n + i) * vecs[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) + ref];
          EXPECT_NEAR(std::fabs(dot), 1.0, 1e-4 * n * (1 + norm / gap)) << "n " << n << " trial " << trial << " vector " << k;
        }
      }
      // Orthonormal columns.
      for (int k = 1; k <= n; ++k) {
        for (int l = k; l <= n; ++l) {
          double dot = 0;
          for (int i = 1; i <= n; ++i) dot += double(r((k - 1) * n + i)) * r((l - 1) * n + i);
          EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-5 * n) << "n " << n << " trial " << trial << " columns " << k << "," << l;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbset
