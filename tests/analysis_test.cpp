// The orbital analysis on the results of the solver: energies, occupation,
// total energy, bond orders with the clearing and the bonding mask.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/fpenv.hpp"
#include "e2e.hpp"
#include "fp_test.hpp"
#include "headings.hpp"
#include "kernels/eigen.hpp"
#include "run/engine/analysis/analysis.hpp"
#include "run/engine/state.hpp"
#include "run/engine/traced_matvec.hpp"
#include "run/engine/report/report.hpp"

namespace orbset {
namespace {

// One block carried through matvec, eigen and the analysis, as a run
// does it, on a state that prepare may first fill with what earlier blocks
// left; the lines the analysis writes and the flags raised are kept.
struct block {
  block_storage s;
  std::vector<std::string> lines;
  unsigned flags = 0;

  block(int n, int ne, std::vector<std::vector<float>> rows,
        const std::function<void(block_storage&)>& prepare = {}) {
    if (prepare) prepare(s);
    fpsetup();
    s.cards.n = n;
    s.cards.ne = ne;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) s.cards.a(i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
    std::string text;
    {
      const auto out = std::make_unique<report>(&text);
      matvec_traced(s.cards.a, s.work.av, n, 1, *out);
      eigen(s.work.av, s.work.cv, n, 0);
      analyse(s.cards, s.work, s.results, *out);
      out->flush();
    }
    flags = fpflags();
    fpquiet();
    lines = test::report_lines(text);
  }
};

TEST(Analysis, TwoCentresTwoElectrons) {
  block b(2, 2, {{0}, {1, 0}});
  EXPECT_EQ(b.s.results.e[0], -1.0f);
  EXPECT_EQ(b.s.results.e[1], 1.0f);
  EXPECT_EQ(b.s.results.nd, 1);
  EXPECT_EQ(b.s.results.nd2, 2);
  EXPECT_EQ(b.s.results.et, -2.0f);
  EXPECT_EQ(bits(b.s.results.c(1, 1)), 0x3F3504F4u);
  EXPECT_EQ(bits(b.s.results.c(1, 2)), 0x3F3504F3u);
  EXPECT_EQ(bits(b.s.results.c(2, 1)), 0xBF3504F3u);
  EXPECT_EQ(bits(b.s.results.c(2, 2)), 0x3F3504F4u);
  // 2 c11^2 and 2 c12^2 with c11, c12 one unit in the last place either side
  // of 1/sqrt(2): 1 + 2^-23 and 1 - 2^-24.
  EXPECT_EQ(b.s.results.p(1, 1), 0x1.000002p0f);
  EXPECT_EQ(b.s.results.p(2, 1), 1.0f);
  EXPECT_EQ(b.s.results.p(2, 2), 0x1.fffffep-1f);
  EXPECT_EQ(b.s.results.el, 2.0f);
  const std::vector<std::string> want = {
      test::energy_head, "  -1.0000  1.0000", test::total_head + "   -2.000000",
      test::eigen_head,
      "           2", "   0.7071  0.7071", "  -0.7071  0.7071",
      test::bond_head, "   1.0000", "   1.0000  1.0000",
      test::sum_head + "  2.000000"};
  // The first line is the trace of the packing call made before the analysis.
  EXPECT_EQ(std::vector<std::string>(b.lines.begin() + 1, b.lines.end()), want);
}

TEST(Analysis, TwoCentresThreeElectrons) {
  block b(2, 3, {{0}, {1, 0}});
  EXPECT_EQ(b.s.results.n1, 2);
  EXPECT_EQ(b.s.results.et, -1.0f);
  EXPECT_EQ(b.s.results.p(1, 1), 0x1.800002p0f);   // 1.50000012
  EXPECT_EQ(b.s.results.p(2, 1), 0x1.fffffep-2f);  // 0.49999997
  EXPECT_EQ(b.s.results.p(2, 2), 1.5f);
  EXPECT_EQ(b.s.results.el, 3.0f);
}

TEST(Analysis, ChainOfFourMasksTheUnbondedEnds) {
  block b(4, 4, {{0}, {1, 0}, {0, 1, 0}, {0, 0, 1, 0}});
  EXPECT_EQ(b.s.results.et, -4.4721365f);
  // Before the mask p(4, 1) is about -0.4472; centres 1 and 4 are not bonded,
  // so it becomes a zero that keeps its sign. p(3, 1) and p(4, 2) are tiny
  // and are cleared to +0.
  EXPECT_EQ(bits(b.s.results.p(4, 1)), 0x80000000u);
  EXPECT_EQ(bits(b.s.results.p(3, 1)), 0u);
  EXPECT_EQ(bits(b.s.results.p(4, 2)), 0u);
  const std::vector<std::string> want = {
      test::energy_head,
      "  -1.6180 -0.6180  0.6180  1.6180",
      test::total_head + "   -4.472136",
      test::eigen_head,
      "           4",
      "   0.3717  0.6015  0.6015  0.3717",
      "  -0.6015 -0.3717  0.3717  0.6015",
      "   0.6015 -0.3717 -0.3717  0.6015",
      "  -0.3717  0.6015 -0.6015  0.3717",
      test::bond_head,
      "   1.0000",
      "   0.8944  1.0000",
      "   0.0000  0.4472  1.0000",
      "  -0.0000  0.0000  0.8944  1.0000",
      test::sum_head + "  4.000000"};
  EXPECT_EQ(std::vector<std::string>(b.lines.begin() + 1, b.lines.end()), want);
}

TEST(Analysis, OneCentre) {
  struct row {
    int ne;
    float p11, et;
  } rows[] = {{2, 2.0f, 1.5f}, {1, 1.0f, 0.75f}, {0, 0.0f, 0.0f}};
  for (const auto& r : rows) {
    block b(1, r.ne, {{-0.75f}});
    EXPECT_EQ(b.s.results.e[0], 0.75f);
    EXPECT_EQ(b.s.results.c(1, 1), 1.0f);
    EXPECT_EQ(b.s.results.p(1, 1), r.p11) << r.ne;
    EXPECT_EQ(b.s.results.et, r.et) << r.ne;
    EXPECT_EQ(b.s.results.el, r.p11) << r.ne;
  }
}

TEST(Analysis, EigenvalueOfPositiveZeroGivesNegativeZeroEnergy) {
  block b(1, 0, {{0.0f}});
  EXPECT_EQ(bits(b.s.results.e[0]), 0x80000000u);
  EXPECT_EQ(b.lines[2], std::string(" ") + " -0.0000");  // the line's blank, then the field
}

TEST(Analysis, NoElectronsNoBondOrders) {
  block b(3, 0, {{0}, {1, 0}, {0, 1, 0}});
  EXPECT_EQ(b.s.results.et, 0.0f);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= i; ++j) EXPECT_EQ(bits(b.s.results.p(i, j)), 0u);
  EXPECT_EQ(b.s.results.el, 0.0f);
}

// The bonding mask: bonded where the input element exceeds 1.0E-4 in
// magnitude, unbonded below; an element equal to it counts as unbonded, so
// the bond order becomes a signed zero instead of a product with 1.0E-4.
TEST(Analysis, BondingMaskAtAndAroundTheThreshold) {
  const float t = 1.0E-4f;
  struct row {
    float a21;
    bool bonded;
  } rows[] = {{t, false}, {-t, false}, {std::nextafter(t, 1.0f), true}, {std::nextafter(t, 0.0f), false}, {-1.0f, true}};
  for (const auto& r : rows) {
    // A strong diagonal split keeps the bond order above the clearing level.
    block b(2, 2, {{1.0f}, {r.a21, 0.0f}});
    EXPECT_EQ(b.s.cards.a(2, 1), r.bonded ? 1.0f : 0.0f) << r.a21;
    if (!r.bonded) {
      EXPECT_EQ(b.s.results.p(2, 1), 0.0f) << r.a21;
    }
  }
}

// Past the order, the bond orders and the mask keep what earlier, larger
// blocks left there: no value changes, and none raises a flag, which the run
// would report at its end.
TEST(Analysis, StaleValuesPastTheOrderAreLeftAlone) {
  const float snan = std::bit_cast<float>(0x7F800001u), tiny = 0x1p-140f;
  block b(2, 2, {{0}, {1, 0}}, [&](block_storage& s) {
    s.results.p(3, 1) = s.cards.a(3, 2) = snan;
    s.results.p(4, 2) = s.cards.a(20, 1) = tiny;
  });
  EXPECT_EQ(bits(b.s.results.p(3, 1)), bits(snan));
  EXPECT_EQ(bits(b.s.cards.a(3, 2)), bits(snan));
  EXPECT_EQ(bits(b.s.results.p(4, 2)), bits(tiny));
  EXPECT_EQ(bits(b.s.cards.a(20, 1)), bits(tiny));
  EXPECT_EQ(b.flags & (fp_invalid | fp_denormal), 0u);
  EXPECT_EQ(b.s.results.p(2, 1), 1.0f);
}

}  // namespace
}  // namespace orbset
