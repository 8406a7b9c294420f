// Real molecules through the whole program, checked against textbook Hueckel
// results (energies in units of beta, bond orders), not against our output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "report_blocks.hpp"

namespace orbset::test {
namespace {

std::string example_deck() { return read_file(ORBSET_SOURCE_DIR "/examples/ORBSET.DAT"); }

// Centres count from 1 and may come in either order. The larger one picks the row, because the
// lookup stays in the lower triangle: bond(b, 1, 6) reads p[5][0].
double bond(const reported& b, int i, int j) {
  const auto hi = static_cast<std::size_t>(std::max(i, j) - 1), lo = static_cast<std::size_t>(std::min(i, j) - 1);
  return b.p[hi][lo];
}

class Molecules : public ::testing::Test {
 protected:
  // The example deck is run once for the whole suite; the tests only read the blocks parsed from
  // its report.
  static void SetUpTestSuite() {
    auto r = run_deck(example_deck());
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.err, "");
    blocks = new std::map<std::string, reported>(blocks_of(r.report));
  }
  static void TearDownTestSuite() { delete blocks; }
  // Finds a block by the beginning of its title. A missing one throws, so the test fails there
  // instead of checking some other molecule.
  static const reported& get(const std::string& prefix) {
    for (auto& [t, b] : *blocks)
      if (t.rfind(prefix, 0) == 0) return b;
    throw std::runtime_error("no block " + prefix);
  }
  static std::map<std::string, reported>* blocks;
};
std::map<std::string, reported>* Molecules::blocks = nullptr;

TEST_F(Molecules, Benzene) {
  const auto& b = get("BENZENE");
  const double want[] = {-2, -1, -1, 1, 1, 2};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.energies[static_cast<std::size_t>(k)], want[k], 1e-4);
  // Six electrons fill the three lowest levels in pairs: 2 * (-2 - 1 - 1) = -8.
  EXPECT_NEAR(b.total, -8.0, 1e-5);
  // i % 6 + 1 is the next atom round the ring, so i = 6 closes it with the bond 6-1.
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(bond(b, i, i % 6 + 1), 2.0 / 3.0, 1e-4);
}

TEST_F(Molecules, Butadiene) {
  const auto& b = get("BUTADIENE");
  EXPECT_NEAR(bond(b, 1, 2), 0.894, 5e-4);
  EXPECT_NEAR(bond(b, 2, 3), 0.447, 5e-4);
  // Four electrons fill the levels -1.618 and -0.618, which gives -4.472 in all.
  EXPECT_NEAR(b.total, -2 * (std::numbers::phi + (std::numbers::phi - 1)), 1e-5);
}

TEST_F(Molecules, Naphthalene) {
  const auto& b = get("NAPHTHALENE");
  // Centres 9 and 10 are the bridgeheads, next to 1 and 4.
  EXPECT_NEAR(bond(b, 1, 2), 0.725, 5e-4);
  EXPECT_NEAR(bond(b, 2, 3), 0.603, 5e-4);
  EXPECT_NEAR(bond(b, 1, 9), 0.555, 5e-4);
  EXPECT_NEAR(bond(b, 9, 10), 0.518, 5e-4);
  EXPECT_NEAR(b.total, -13.683, 5e-4);
}

TEST_F(Molecules, AllylRadicalHasOneElectronInTheNonbondingOrbital) {
  const auto& b = get("ALLYL");
  // The levels are -sqrt(2), 0 and sqrt(2). The third electron sits at zero and adds nothing, so
  // the total is that of the lowest pair alone.
  EXPECT_NEAR(b.energies[1], 0.0, 1e-6);
  EXPECT_NEAR(b.total, -2 * std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(bond(b, 1, 2), 1 / std::sqrt(2.0), 1e-4);
}

TEST_F(Molecules, PopulationsSumToTheElectronCount) {
  // The map is keyed by title, so this also requires the five titles to differ.
  ASSERT_EQ(blocks->size(), 5u);
  for (const auto& [title, b] : *blocks) {
    EXPECT_NEAR(b.sum, b.ne, 2e-6 * b.ne) << title;
    double diag = 0;
    for (std::size_t i = 0; i < b.p.size(); ++i) diag += b.p[i][i];
    // The tolerance grows with the order because each diagonal element read from the report brings
    // its own rounding.
    EXPECT_NEAR(diag, b.sum, 1e-4 * static_cast<double>(b.p.size())) << title;
  }
}

// Orders above 16 wrap their rows of eight-column fields after 16 values.
TEST(LargeOrders, RingOfEighteenWrapsItsRows) {
  const int n = 18;
  std::string deck = "RING18\n 18 18\n";
  for (int i = 1; i <= n; ++i) {
    // Row i of the lower triangle in five-column fields: a 1 next to the diagonal for each
    // neighbour in the chain, and one at (18, 1) to close the ring.
    for (int j = 1; j <= i; ++j) deck += (j == i - 1 || (i == n && j == 1)) ? "   1." : "   0.";
    deck += "\n";
  }
  const auto r = run_deck(deck);
  ASSERT_EQ(r.status, 0);
  const auto lines = report_lines(r.report);
  std::size_t at = 0;
  while (lines[at] != energy_head) ++at;
  // One leading blank and 16 fields of eight columns make 1 + 128 = 129 characters.
  EXPECT_EQ(lines[at + 1].size(), 129u);
  EXPECT_EQ(lines[at + 2].size(), 17u);  // one blank, two fields
  EXPECT_EQ(lines[at + 3].substr(0, 15), total_head);

  // Ring energies -2 cos(2 pi k / n), increasing.
  std::vector<double> want;
  for (int k = 0; k < n; ++k) want.push_back(-2 * std::cos(2 * std::numbers::pi * k / n));
  // The formula gives the levels in order of k, where k and n - k are equal pairs; the report
  // lists them increasing.
  std::sort(want.begin(), want.end());
  std::size_t pos = at + 1;
  auto got = fields8(lines, pos, n);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)], 1e-4);

  while (lines[at] != bond_head) ++at;
  // Rows 1..16 take one line; rows 17 and 18 wrap after 16 fields.
  EXPECT_EQ(lines[at + 16].size(), 1u + 8 * 16);
  // Row 17 is 129 characters and then one field, 1 + 8 = 9; row 18 is 129 and then two fields, 17.
  EXPECT_EQ(lines[at + 17].size(), 129u);
  EXPECT_EQ(lines[at + 18].size(), 9u);
  EXPECT_EQ(lines[at + 19].size(), 129u);
  EXPECT_EQ(lines[at + 20].size(), 17u);
  // Sixteen single lines and two rows of two lines take 20 lines after the heading, so the sum
  // stands on the next.
  EXPECT_EQ(lines[at + 21].substr(0, 10), "0SUM OF DI");
}

}  // namespace
}  // namespace orbset::test
