// The general solver against closed-form spectra (chains, rings, grids,
// tori, stars), an independent dense solver (Eigen) on C60 and a flake of
// 1,056 centres, and textbook bond orders.
#include "orbset/general.hpp"

#include "chosen_levels.hpp"
#include "jacobi_reference.hpp"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using orbset::general_result;
using orbset::general_route;

// A π system as a row-major n × n matrix (both triangles filled).
struct system {
  int n = 0;
  std::vector<double> h;
  double& at(int i, int j) { return h[static_cast<std::size_t>(i * n + j)]; }
  double at(int i, int j) const { return h[static_cast<std::size_t>(i * n + j)]; }
  void bond(int i, int j, double k = 1.0) { at(i, j) = at(j, i) = k; }
};

system empty(int n) { return {n, std::vector<double>(static_cast<std::size_t>(n * n), 0.0)}; }

system chain(int n) {
  system s = empty(n);
  for (int i = 0; i + 1 < n; ++i) s.bond(i, i + 1);
  return s;
}
system ring(int n) {
  system s = chain(n);
  s.bond(0, n - 1);
  return s;
}
// The product graph of two chains (a grid) or of two rings (a torus),
// centre (i, j) at i * cols + j.
system product(int rows, int cols, bool closed) {
  system s = empty(rows * cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const int c = i * cols + j;
      if (j + 1 < cols || (closed && cols > 2)) s.bond(c, i * cols + (j + 1) % cols);
      if (i + 1 < rows || (closed && rows > 2)) s.bond(c, ((i + 1) % rows) * cols + j);
    }
  return s;
}

// Energies are the negated eigenvalues, increasing.
std::vector<double> energies_of(std::vector<double> eigenvalues) {
  for (double& e : eigenvalues) e = -e;
  std::sort(eigenvalues.begin(), eigenvalues.end());
  return eigenvalues;
}
std::vector<double> chain_levels(int n) {
  std::vector<double> v;
  for (int k = 1; k <= n; ++k) v.push_back(2 * std::cos(k * std::numbers::pi / (n + 1)));
  return v;
}
std::vector<double> ring_levels(int n) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(2 * std::cos(2 * k * std::numbers::pi / n));
  return v;
}
std::vector<double> product_levels(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> v;
  for (double x : a)
    for (double y : b) v.push_back(x + y);
  return v;
}

// H c = E c with E the negated eigenvalue, |c| = 1, and the orbitals
// mutually orthogonal, for the orbitals listed (all where none are).
void expect_orbitals(const system& s, const general_result& r, std::vector<int> which = {}) {
  if (which.empty())
    for (int k = 0; k < s.n; ++k) which.push_back(k);
  for (int k : which) {
    double residual = 0, norm = 0;
    for (int i = 0; i < s.n; ++i) {
      double hc = 0;
      for (int j = 0; j < s.n; ++j) hc += s.at(i, j) * r.coefficient(k, j);
      residual = std::max(residual, std::fabs(hc + r.energies[static_cast<std::size_t>(k)] * r.coefficient(k, i)));
      norm += r.coefficient(k, i) * r.coefficient(k, i);
    }
    EXPECT_LT(residual, 1e-9) << "orbital " << k + 1;
    EXPECT_NEAR(norm, 1.0, 1e-12) << "orbital " << k + 1;
    for (int l : which) {
      if (l >= k) break;
      double dot = 0;
      for (int i = 0; i < s.n; ++i) dot += r.coefficient(k, i) * r.coefficient(l, i);
      EXPECT_NEAR(dot, 0.0, 1e-10) << "orbitals " << l + 1 << " and " << k + 1;
    }
  }
}

void expect_levels(const general_result& r, std::vector<double> eigenvalues, double tolerance) {
  const std::vector<double> want = energies_of(std::move(eigenvalues));
  ASSERT_EQ(r.energies.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(r.energies[k], want[k], tolerance) << "orbital " << k + 1;
}

struct spectrum_case {
  const char* name;
  std::function<system()> make;
  std::function<std::vector<double>()> eigenvalues;
  std::vector<general_route> routes;
};

void PrintTo(const spectrum_case& c, std::ostream* os) { *os << c.name; }

class closed_form : public testing::TestWithParam<spectrum_case> {};

TEST_P(closed_form, levels_and_orbitals) {
  const spectrum_case& c = GetParam();
  const system s = c.make();
  const general_result r = orbset::solve_general(s.h, s.n, s.n);
  expect_levels(r, c.eigenvalues(), 1e-10);
  EXPECT_EQ(r.routes, c.routes);
  std::vector<int> sample;  // every orbital of the small ones, a spread of the large
  for (int k = 0; k < s.n; k += s.n > 100 ? 37 : 1) sample.push_back(k);
  sample.push_back(s.n / 2 - 1);
  sample.push_back(s.n / 2);
  std::sort(sample.begin(), sample.end());
  sample.erase(std::unique(sample.begin(), sample.end()), sample.end());
  expect_orbitals(s, r, sample);
}

const general_route A = general_route::alternant, D = general_route::dense;

INSTANTIATE_TEST_SUITE_P(
    general, closed_form,
    testing::Values(
        spectrum_case{"butadiene", [] { return chain(4); }, [] { return chain_levels(4); }, {A}},
        spectrum_case{"allyl", [] { return chain(3); }, [] { return chain_levels(3); }, {A}},
        spectrum_case{"benzene", [] { return ring(6); }, [] { return ring_levels(6); }, {A}},
        // Cyclobutadiene: one non-bonding level in each set.
        spectrum_case{"cyclobutadiene", [] { return ring(4); }, [] { return ring_levels(4); }, {A}},
        // Trimethylenemethane: both non-bonding levels in the larger set.
        spectrum_case{"trimethylenemethane",
                      [] {
                        system s = empty(4);
                        for (int i = 1; i < 4; ++i) s.bond(0, i);
                        return s;
                      },
                      [] { return std::vector<double>{std::sqrt(3.0), 0, 0, -std::sqrt(3.0)}; }, {A}},
        spectrum_case{"cyclopentadienyl", [] { return ring(5); }, [] { return ring_levels(5); }, {D}},
        spectrum_case{"torus_6x8", [] { return product(6, 8, true); },
                      [] { return product_levels(ring_levels(6), ring_levels(8)); }, {A}},
        spectrum_case{"torus_5x7", [] { return product(5, 7, true); },
                      [] { return product_levels(ring_levels(5), ring_levels(7)); }, {D}},
        spectrum_case{"grid_33x32", [] { return product(33, 32, false); },
                      [] { return product_levels(chain_levels(33), chain_levels(32)); }, {A}}),
    [](const testing::TestParamInfo<spectrum_case>& p) { return std::string(p.param.name); });

TEST(general, heteroatoms_against_an_independent_solver) {
  // Pyridine with the nitrogen at h = 0.5 and a C–N k of 1: a non-zero
  // diagonal, so the dense route.
  system s = ring(6);
  s.at(0, 0) = 0.5;
  std::vector<double> values, vectors;
  orbset::test::jacobi_reference(s.h, s.n, values, vectors);
  const general_result r = orbset::solve_general(s.h, s.n, 6);
  expect_levels(r, values, 1e-12);
  EXPECT_EQ(r.routes, std::vector<general_route>{D});
  expect_orbitals(s, r);
}

TEST(general, only_the_lower_triangle_is_read) {
  system s = chain(4);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) s.at(i, j) = 7.0;  // noise in the upper triangle
  expect_levels(orbset::solve_general(s.h, 4, 4), chain_levels(4), 1e-12);
}

TEST(general, disconnected_parts_keep_their_orbitals_apart) {
  // Ethylene (centres 0, 3) beside the allyl radical (1, 2, 4).
  system s = empty(5);
  s.bond(0, 3);
  s.bond(1, 2);
  s.bond(2, 4);
  const general_result r = orbset::solve_general(s.h, 5, 5);
  const double r2 = std::sqrt(2.0);
  expect_levels(r, {r2, 1, 0, -1, -r2}, 1e-12);
  EXPECT_EQ(r.routes, (std::vector<general_route>{A, A}));
  // The ethylene orbitals (levels -1 and +1) lie on centres 0 and 3 only.
  for (int k : {1, 3})
    for (int i : {1, 2, 4}) EXPECT_EQ(r.coefficient(k, i), 0.0);
  expect_orbitals(s, r);
}

TEST(general, couplings_below_the_bonding_threshold) {
  // Ethylene at k = 5e-4, a pair of levels close to zero: σ taken from B
  // itself keeps every digit.
  system s = empty(2);
  s.bond(0, 1, 5e-4);
  expect_levels(orbset::solve_general(s.h, 2, 2), {5e-4, -5e-4}, 1e-18);
  // A coupling below the bonding threshold joins the parts but is no bond.
  system t = chain(4);
  t.at(1, 2) = t.at(2, 1) = 5e-5;
  const general_result u = orbset::solve_general(t.h, 4, 4);
  EXPECT_EQ(u.routes.size(), 1u);
  ASSERT_EQ(u.bonds.size(), 2u);
  EXPECT_EQ(u.bonds[0].i, 0);
  EXPECT_EQ(u.bonds[1].i, 2);
}

TEST(general, textbook_bond_orders_and_populations) {
  struct row {
    const char* name;
    system s;
    int ne;
    std::vector<double> bond_orders;  // in the order of the bonds list
    std::vector<double> populations;
  };
  const double r5 = std::sqrt(5.0), r2 = std::sqrt(2.0);
  const std::vector<row> rows = {
      // Butadiene: 2/√5 for the outer bonds, 1/√5 for the middle one.
      {"butadiene", chain(4), 4, {2 / r5, 1 / r5, 2 / r5}, {1, 1, 1, 1}},
      {"benzene", ring(6), 6, {2. / 3, 2. / 3, 2. / 3, 2. / 3, 2. / 3, 2. / 3}, {1, 1, 1, 1, 1, 1}},
      {"allyl radical", chain(3), 3, {1 / r2, 1 / r2}, {1, 1, 1}},
      {"allyl cation", chain(3), 2, {1 / r2, 1 / r2}, {0.5, 1, 0.5}},
      {"allyl anion", chain(3), 4, {1 / r2, 1 / r2}, {1.5, 1, 1.5}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const general_result r = orbset::solve_general(c.s.h, c.s.n, c.ne);
    ASSERT_EQ(r.bonds.size(), c.bond_orders.size());
    for (std::size_t b = 0; b < r.bonds.size(); ++b) EXPECT_NEAR(r.bonds[b].order, c.bond_orders[b], 1e-12);
    for (std::size_t i = 0; i < c.populations.size(); ++i) EXPECT_NEAR(r.populations[i], c.populations[i], 1e-12);
    EXPECT_NEAR(r.electron_sum, c.ne, 1e-12);
  }
}

// C60 from the coordinates of the truncated icosahedron: the even
// permutations of (0, ±1, ±3φ), (±1, ±(2 + φ), ±2φ) and (±φ, ±2, ±φ³),
// whose bonds are the pairs at distance 2.
system c60() {
  const double phi = std::numbers::phi;
  const std::array<std::array<double, 3>, 3> bases = {
      {{0, 1, 3 * phi}, {1, 2 + phi, 2 * phi}, {phi, 2, phi * phi * phi}}};
  std::vector<std::array<double, 3>> v;
  for (const auto& b : bases)
    for (int signs = 0; signs < 8; ++signs) {
      std::array<double, 3> p = b;
      bool repeat = false;
      for (int d = 0; d < 3; ++d)
        if (signs >> d & 1) {
          if (p[static_cast<std::size_t>(d)] == 0) repeat = true;
          p[static_cast<std::size_t>(d)] = -p[static_cast<std::size_t>(d)];
        }
      if (repeat) continue;
      for (int shift = 0; shift < 3; ++shift)
        v.push_back({p[static_cast<std::size_t>(shift)], p[static_cast<std::size_t>((shift + 1) % 3)],
                     p[static_cast<std::size_t>((shift + 2) % 3)]});
    }
  system s = empty(static_cast<int>(v.size()));
  for (int i = 0; i < s.n; ++i)
    for (int j = 0; j < i; ++j) {
      double d2 = 0;
      for (std::size_t d = 0; d < 3; ++d) d2 += (v[static_cast<std::size_t>(i)][d] - v[static_cast<std::size_t>(j)][d]) * (v[static_cast<std::size_t>(i)][d] - v[static_cast<std::size_t>(j)][d]);
      if (std::fabs(d2 - 4) < 1e-9) s.bond(i, j);
    }
  return s;
}

std::vector<double> eigen_values(const system& s) {
  Eigen::MatrixXd m(s.n, s.n);
  for (int i = 0; i < s.n; ++i)
    for (int j = 0; j < s.n; ++j) m(i, j) = s.at(i, j);
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> e(m, Eigen::EigenvaluesOnly);
  return {e.eigenvalues().data(), e.eigenvalues().data() + s.n};
}

TEST(general, c60_levels) {
  const system s = c60();
  ASSERT_EQ(s.n, 60);
  const general_result r = orbset::solve_general(s.h, s.n, 60);
  EXPECT_EQ(r.routes, std::vector<general_route>{D});  // pentagons: not alternant
  ASSERT_EQ(r.bonds.size(), 90u);
  expect_levels(r, eigen_values(s), 1e-10);
  // The fivefold HOMO at −(√5 − 1)/2 = −0.618 and the threefold LUMO at
  // +0.139, with the gap between them.
  for (int k = 25; k < 30; ++k) EXPECT_NEAR(r.energies[static_cast<std::size_t>(k)], -(std::sqrt(5.0) - 1) / 2, 1e-10);
  for (int k = 30; k < 33; ++k) EXPECT_NEAR(r.energies[static_cast<std::size_t>(k)], 0.1386, 1e-4);
  EXPECT_GT(r.energies[33] - r.energies[32], 0.1);
  EXPECT_GT(r.energies[30] - r.energies[29], 0.7);
  expect_orbitals(s, r);
}

// A benzenoid flake of 1,056 centres, the honeycomb drawn as a brick wall of
// 32 rows of 33: every ring a hexagon, and alternant.
system flake() {
  const int rows = 32, cols = 33;
  system s = empty(rows * cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const int c = i * cols + j;
      if (j + 1 < cols) s.bond(c, c + 1);
      if (i + 1 < rows && (i + j) % 2 == 0) s.bond(c, c + cols);
    }
  return s;
}

TEST(general, flake_of_1056_centres_against_an_independent_solver) {
  const system s = flake();
  Eigen::MatrixXd m(s.n, s.n);
  for (int i = 0; i < s.n; ++i)
    for (int j = 0; j < s.n; ++j) m(i, j) = s.at(i, j);
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> e(m);
  // Its zigzag edges carry levels within 1e-2 of zero; filling every level
  // below them gives a closed shell, whose density is the same whatever
  // basis a degenerate level is given in.
  int occupied = 0;
  while (e.eigenvalues()(s.n - 1 - occupied) > 1e-2) ++occupied;
  ASSERT_GT(e.eigenvalues()(s.n - 1 - occupied + 1) - e.eigenvalues()(s.n - 1 - occupied), 1e-3);

  const general_result r = orbset::solve_general(s.h, s.n, 2 * occupied);
  EXPECT_EQ(r.routes, std::vector<general_route>{A});
  expect_levels(r, {e.eigenvalues().data(), e.eigenvalues().data() + s.n}, 1e-9);
  const Eigen::MatrixXd filled = e.eigenvectors().rightCols(occupied);
  double worst = 0;
  for (const auto& b : r.bonds) worst = std::max(worst, std::fabs(b.order - 2 * filled.row(b.i).dot(filled.row(b.j))));
  for (int i = 0; i < s.n; ++i)
    worst = std::max(worst, std::fabs(r.populations[static_cast<std::size_t>(i)] - 2 * filled.row(i).squaredNorm()));
  EXPECT_LT(worst, 1e-9);
  // 32 × 32 along the rows; between rows, 17 and 16 in turn, 16 × 17 + 15 × 16.
  EXPECT_EQ(r.bonds.size(), 1536u);
  // Every orbital, those nearest zero (where B v / σ would have lost its
  // digits) among them: H c = E c and orthonormal, checked as matrices.
  Eigen::MatrixXd c(s.n, s.n);  // column k: orbital k + 1
  for (int k = 0; k < s.n; ++k)
    for (int i = 0; i < s.n; ++i) c(i, k) = r.coefficient(k, i);
  const Eigen::VectorXd energies = Eigen::Map<const Eigen::VectorXd>(r.energies.data(), s.n);
  EXPECT_LT((m * c + c * energies.asDiagonal()).cwiseAbs().maxCoeff(), 1e-9);
  EXPECT_LT((c.transpose() * c - Eigen::MatrixXd::Identity(s.n, s.n)).cwiseAbs().maxCoeff(), 1e-10);
}

// Alternant systems whose coupling block B = U diag(σ) Vᵀ has singular
// values chosen in advance (U, V random orthogonal): tight pairs straddling
// the point below which the solver works a level out again from B itself,
// tiny and zero σ, a degenerate tiny pair, unequal sets with the larger
// set's own non-bonding levels, and the whole scaled down a thousandfold.
TEST(general, chosen_singular_values_every_orbital) {
  struct row {
    const char* name;
    int a;                      // the larger set; the smaller holds sigma.size()
    std::vector<double> sigma;  // as chosen
    double scale;
  };
  const std::vector<row> rows = {
      {"square", 12, {2.5, 1.7, 1.1, 0.6, 0.3, 0.025000001, 0.024999999, 3e-3, 1e-6, 1e-6, 0, 0}, 1.0},
      {"unequal sets", 17, {2.5, 1.7, 1.1, 0.6, 0.3, 0.025000001, 0.024999999, 3e-3, 1e-6, 1e-6, 0, 0}, 1.0},
      {"scaled down", 15, {2.0, 2.0, 0.9, 0.02, 0.02, 4e-5, 0}, 1e-3},
      // Couplings whose squares would overflow or fall below the normal
      // range of double.
      {"huge couplings", 14, {2.0, 1.1, 0.02, 4e-5, 0}, 1e200},
      {"tiny couplings", 14, {2.0, 1.1, 0.02, 4e-5, 0}, 1e-200},
      {"all near zero but one", 6, {1.0, 1e-3, 1e-4, 1e-8}, 1.0},
  };
  std::mt19937_64 gen(20270104);
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const int a = c.a, b = static_cast<int>(c.sigma.size()), n = a + b;
    const std::vector<double> u = orbset::test::random_orthogonal(a, gen), v = orbset::test::random_orthogonal(b, gen);
    // The smaller set on every other centre from the second, the rest on
    // the larger set.
    std::vector<int> big, small;
    for (int i = 0; i < n; ++i) (i % 2 == 1 && static_cast<int>(small.size()) < b ? small : big).push_back(i);
    system s = empty(n);
    for (int i = 0; i < a; ++i)
      for (int j = 0; j < b; ++j) {
        double x = 0;
        for (int t = 0; t < b; ++t)
          x += u[static_cast<std::size_t>(i * a + t)] * c.scale * c.sigma[static_cast<std::size_t>(t)] *
               v[static_cast<std::size_t>(j * b + t)];
        s.bond(big[static_cast<std::size_t>(i)], small[static_cast<std::size_t>(j)], x);
      }
    std::vector<double> eigenvalues(static_cast<std::size_t>(a - b), 0.0);
    for (const double x : c.sigma) {
      eigenvalues.push_back(c.scale * x);
      eigenvalues.push_back(-c.scale * x);
    }
    const general_result r = orbset::solve_general(s.h, n, n);
    ASSERT_EQ(r.routes, std::vector<general_route>{A});
    expect_levels(r, eigenvalues, 1e-14 * c.scale);
    double residual = 0, overlap = 0;
    for (int k = 0; k < n; ++k) {
      for (int i = 0; i < n; ++i) {
        double hc = 0;
        for (int j = 0; j < n; ++j) hc += s.at(i, j) * r.coefficient(k, j);
        residual = std::max(residual, std::fabs(hc + r.energies[static_cast<std::size_t>(k)] * r.coefficient(k, i)));
      }
      for (int l = 0; l <= k; ++l) {
        double dot = 0;
        for (int i = 0; i < n; ++i) dot += r.coefficient(k, i) * r.coefficient(l, i);
        overlap = std::max(overlap, std::fabs(dot - (k == l ? 1.0 : 0.0)));
      }
    }
    EXPECT_LT(residual, 1e-13 * c.scale);  // n ε |H| is about 2e-14
    EXPECT_LT(overlap, 1e-13);
  }
}

// The same system given by its diagonal and a list of couplings, in any
// order and either way round, with a zero coupling among them: the bits of
// the matrix form, whose results the other tests hold to independent
// values.
TEST(general, couplings_given_as_a_list_solve_as_the_matrix) {
  system pyridine = ring(6);
  pyridine.at(0, 0) = 0.5;
  pyridine.bond(0, 1, 0.8);
  system apart = empty(5);  // ethylene (0, 3) beside allyl (1, 2, 4)
  apart.bond(0, 3);
  apart.bond(1, 2);
  apart.bond(2, 4);
  system weak = chain(4);
  weak.bond(1, 2, 5e-5);  // joins the parts, is no bond
  const std::pair<const char*, system> systems[] = {
      {"pyridine (dense)", pyridine}, {"two parts", apart}, {"a coupling below a bond", weak},
      {"grid 10 x 20 (alternant)", product(10, 20, false)}, {"torus 5 x 7 (dense)", product(5, 7, true)}};
  for (const auto& [name, s] : systems) {
    SCOPED_TRACE(name);
    std::vector<double> diagonal;
    std::vector<orbset::general_coupling> list;
    for (int i = 0; i < s.n; ++i) {
      diagonal.push_back(s.at(i, i));
      for (int j = 0; j < i; ++j)
        if (s.at(i, j) != 0) list.push_back(list.size() % 2 ? orbset::general_coupling{i, j, s.at(i, j)}
                                                            : orbset::general_coupling{j, i, s.at(i, j)});
    }
    std::reverse(list.begin(), list.end());
    std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() / 3), list.end());
    list.push_back({0, s.n - 1, 0.0});
    const general_result want = orbset::solve_general(s.h, s.n, s.n);
    const general_result got = orbset::solve_general(diagonal, list, s.n);
    EXPECT_EQ(got.energies, want.energies);
    EXPECT_EQ(got.coefficients, want.coefficients);
    EXPECT_EQ(got.populations, want.populations);
    EXPECT_EQ(got.routes, want.routes);
    EXPECT_EQ(got.total_energy, want.total_energy);
    ASSERT_EQ(got.bonds.size(), want.bonds.size());
    for (std::size_t b = 0; b < got.bonds.size(); ++b) {
      EXPECT_EQ(got.bonds[b].i, want.bonds[b].i);
      EXPECT_EQ(got.bonds[b].j, want.bonds[b].j);
      EXPECT_EQ(got.bonds[b].order, want.bonds[b].order);
    }
  }
}

TEST(general, bad_arguments_are_refused) {
  const system s = chain(2);
  system nan = chain(2);
  nan.at(1, 0) = std::nan("");
  const std::vector<double> two(2, 0.0);
  auto list = [](std::vector<orbset::general_coupling> l) { return l; };
  struct row {
    const char* name;
    std::function<void()> call;
  };
  const std::vector<row> rows = {
      {"order 0", [&] { orbset::solve_general({}, 0, 0); }},
      {"wrong size", [&] { orbset::solve_general(s.h, 3, 2); }},
      {"too many electrons", [&] { orbset::solve_general(s.h, 2, 5); }},
      {"negative electrons", [&] { orbset::solve_general(s.h, 2, -1); }},
      {"not finite", [&] { orbset::solve_general(nan.h, 2, 2); }},
      {"list: no centres", [&] { orbset::solve_general(std::vector<double>{}, list({}), 0); }},
      {"list: a centre out of range", [&] { orbset::solve_general(two, list({{0, 2, 1.0}}), 2); }},
      {"list: a negative centre", [&] { orbset::solve_general(two, list({{-1, 0, 1.0}}), 2); }},
      {"list: a centre with itself", [&] { orbset::solve_general(two, list({{1, 1, 1.0}}), 2); }},
      {"list: a pair twice", [&] { orbset::solve_general(two, list({{0, 1, 1.0}, {1, 0, 1.0}}), 2); }},
      {"list: a coupling not finite", [&] { orbset::solve_general(two, list({{0, 1, INFINITY}}), 2); }},
      {"list: a diagonal not finite", [&] { orbset::solve_general(std::vector<double>{0.0, NAN}, list({}), 2); }},
      {"list: too many electrons", [&] { orbset::solve_general(two, list({{0, 1, 1.0}}), 5); }},
  };
  for (const row& c : rows) EXPECT_THROW(c.call(), std::invalid_argument) << c.name;
  // A NaN in the ignored upper triangle is not read.
  system upper = chain(2);
  upper.at(0, 1) = std::nan("");
  EXPECT_NO_THROW(orbset::solve_general(upper.h, 2, 2));
}

}  // namespace
