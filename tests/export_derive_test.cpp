// What orbset-export derives from a computed block: frontier orbitals and
// the gap on the electron counts where they are easy to get wrong,
// degenerate levels, and the textbook populations and bond orders of a
// partly filled degenerate level whatever rotation the solver chose inside
// it. Every block is computed by the library, as the program computes it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "derive.hpp"
#include "export_support.hpp"
#include "orbset/block.hpp"

namespace {

using namespace orbset;
using namespace orbset::exporter;
using orbset::test::bond;
using orbset::test::chain;
using orbset::test::ring;

block_input matrix(int n, int ne, const std::vector<bond>& bonds, const std::vector<double>& h = {}) {
  block_input in;
  in.title = "TEST";
  in.n = n;
  in.ne = ne;
  for (std::size_t i = 0; i < h.size(); ++i) in.h[i][i] = static_cast<float>(h[i]);
  for (const auto& b : bonds) in.h[std::max(b.i, b.j)][std::min(b.i, b.j)] = static_cast<float>(b.k);
  return in;
}

struct frontier_case {
  const char* name;
  int n;
  bool is_ring;
  int ne;
  std::optional<int> homo, lumo;
  std::vector<int> somo;
  std::optional<double> gap;  // closed form, units of |beta|
  std::vector<std::vector<int>> degenerate;
  bool open_shell;
};

const double golden = (1 + std::sqrt(5.0)) / 2;  // 2 cos(pi/5)

const frontier_case frontier_cases[] = {
    {"every orbital filled", 2, false, 4, 2, std::nullopt, {}, std::nullopt, {}, false},
    {"no electrons", 2, false, 0, std::nullopt, 1, {}, std::nullopt, {}, false},
    {"one electron", 2, false, 1, 1, 2, {1}, 2.0, {}, false},
    {"allyl radical", 3, false, 3, 2, 3, {2}, std::sqrt(2.0), {}, false},
    {"odd count, top orbital half filled", 3, false, 5, 3, std::nullopt, {3}, std::nullopt, {}, false},
    {"butadiene", 4, false, 4, 2, 3, {}, 2 * (golden - 1), {}, false},
    {"benzene", 6, true, 6, 3, 4, {}, 2.0, {{2, 3}, {4, 5}}, false},
    {"cyclopentadienyl anion", 5, true, 6, 3, 4, {}, golden + (golden - 1), {{2, 3}, {4, 5}}, false},
    // Partly filled degenerate levels: the level as a whole holds the
    // electrons, so both partners are SOMOs and the HOMO is the upper one.
    {"cyclobutadiene", 4, true, 4, 3, 4, {2, 3}, 2.0, {{2, 3}}, true},
    {"cyclopentadienyl radical", 5, true, 5, 3, 4, {2, 3}, golden + (golden - 1), {{2, 3}, {4, 5}}, true},
    {"benzene cation", 6, true, 5, 3, 4, {2, 3}, 2.0, {{2, 3}, {4, 5}}, true},
};

TEST(ExportDerive, FrontierOrbitalsGapAndDegenerateLevels) {
  for (const auto& c : frontier_cases) {
    SCOPED_TRACE(c.name);
    const auto in = matrix(c.n, c.ne, c.is_ring ? ring(c.n) : chain(c.n));
    const auto r = solve(in);
    ASSERT_EQ(r.end, block_end::normal);
    const auto d = derive(in, r);
    EXPECT_EQ(d.homo, c.homo);
    EXPECT_EQ(d.lumo, c.lumo);
    EXPECT_EQ(d.somo, c.somo);
    ASSERT_EQ(d.gap.has_value(), c.gap.has_value());
    if (c.gap) {
      EXPECT_NEAR(*d.gap, *c.gap, 2e-6);
    }
    EXPECT_EQ(d.degenerate, c.degenerate);
    // The levels hold every orbital once, in order, and those of two or
    // more orbitals are the degenerate groups.
    std::vector<int> every, expected(static_cast<std::size_t>(c.n));
    std::vector<std::vector<int>> shared;
    for (const auto& level : d.levels) {
      every.insert(every.end(), level.begin(), level.end());
      if (level.size() > 1) shared.push_back(level);
    }
    for (int k = 0; k < c.n; ++k) expected[static_cast<std::size_t>(k)] = k + 1;
    EXPECT_EQ(every, expected);
    EXPECT_EQ(shared, c.degenerate);
    EXPECT_EQ(d.open_shell_degenerate, c.open_shell);
    EXPECT_EQ(d.bond_orders_averaged.empty(), !c.open_shell);
  }
}

struct averaged_case {
  const char* name;
  int n, ne;
  double population, bond_order;  // every centre alike, every ring bond alike
};

// Closed forms for a ring of n with the level's electrons spread: orbital
// pair m holds its electrons as complex orbitals would, each contributing
// cos(2 pi m / n) / n per electron to a ring bond.
const averaged_case averaged_cases[] = {
    {"cyclobutadiene", 4, 4, 1.0, 0.5},
    {"cyclopentadienyl radical", 5, 5, 1.0, (2 + 3 * std::cos(2 * M_PI / 5)) / 5},  // 0.5854
    {"benzene cation", 6, 5, 5.0 / 6, (2 + 3 * 0.5) / 6},                          // 0.5833
};

TEST(ExportDerive, PartlyFilledLevelAveragedAsTextbooksGiveIt) {
  for (const auto& c : averaged_cases) {
    SCOPED_TRACE(c.name);
    const auto in = matrix(c.n, c.ne, ring(c.n));
    const auto r = solve(in);
    const auto d = derive(in, r);
    ASSERT_TRUE(d.open_shell_degenerate);
    for (int i = 0; i < c.n; ++i) {
      const auto u = static_cast<std::size_t>(i);
      EXPECT_NEAR(d.populations_averaged[u], c.population, 2e-6);
      EXPECT_NEAR(d.charges_averaged[u].value(), 1 - c.population, 2e-6);
      // Every centre of the ring bonded to two others by the same order.
      EXPECT_NEAR(d.free_valence_averaged[u], std::sqrt(3.0) - 2 * c.bond_order, 4e-6);
      EXPECT_NEAR(d.bond_orders_averaged[u][static_cast<std::size_t>((i + 1) % c.n)], c.bond_order, 2e-6);
      EXPECT_NEAR(d.bond_orders_averaged[static_cast<std::size_t>((i + 1) % c.n)][u], c.bond_order, 2e-6);
      // Centres across the ring are not bonded and keep no value.
      if (c.n >= 4) {
        EXPECT_EQ(d.bond_orders_averaged[u][static_cast<std::size_t>((i + 2) % c.n)], 0.0f);
      }
    }
  }
}

// The block's own populations of cyclobutadiene depend on the rotation
// inside the degenerate pair; the averaged ones must not. Rotating the
// pair's coefficients by hand gives results the solver could equally have
// returned.
TEST(ExportDerive, AveragedValuesIgnoreTheRotationInsideTheLevel) {
  const auto in = matrix(4, 4, ring(4));
  const auto r0 = solve(in);
  ASSERT_EQ(derive(in, r0).degenerate, (std::vector<std::vector<int>>{{2, 3}}));
  for (double angle : {0.0, 0.3, M_PI / 4, 1.2}) {
    SCOPED_TRACE(angle);
    auto r = r0;
    for (int i = 0; i < 4; ++i) {
      const double a = r0.coefficients[1][i], b = r0.coefficients[2][i];
      r.coefficients[1][i] = static_cast<float>(std::cos(angle) * a - std::sin(angle) * b);
      r.coefficients[2][i] = static_cast<float>(std::sin(angle) * a + std::cos(angle) * b);
    }
    const auto d = derive(in, r);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(d.populations_averaged[i], 1.0, 2e-6);
      EXPECT_NEAR(d.bond_orders_averaged[i][(i + 1) % 4], 0.5, 2e-6);
    }
  }
}

TEST(ExportDerive, ChargesFromElectronsBroughtAndFreeValence) {
  // Butadiene: bond orders 0.8944 and 0.4472, so free valences
  // sqrt(3) - 0.8944 at the ends and sqrt(3) - 1.3416 inside.
  const auto in = matrix(4, 4, chain(4));
  const auto r = solve(in);
  const auto d = derive(in, r);
  const double outer = 2 / std::sqrt(5.0), inner = 1 / std::sqrt(5.0);
  const double expected_fv[] = {std::sqrt(3.0) - outer, std::sqrt(3.0) - outer - inner,
                                std::sqrt(3.0) - outer - inner, std::sqrt(3.0) - outer};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(d.free_valence[i], expected_fv[i], 2e-6);
    EXPECT_NEAR(d.charges[i].value(), 0.0, 2e-6);  // alternant: every population 1
  }
  // A centre that brings two electrons (a pyrrole-type N) against the same
  // population: its charge is 2 - 1.
  const auto d2 = derive(in, r, {2});
  EXPECT_NEAR(d2.charges[0].value(), 1.0, 2e-6);
  EXPECT_NEAR(d2.charges[1].value(), 0.0, 2e-6);
}

}  // namespace
