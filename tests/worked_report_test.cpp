// Whole reports of small decks whose every line is known in advance.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e.hpp"

namespace orbset::test {
namespace {

// Two centres bonded with 1, two electrons: the 25-line report, character by
// character.
TEST(WorkedReport, TwoCentresByteForByte) {
  const auto r = run_deck(worked_deck);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.report, worked_report());
  EXPECT_EQ(std::count(r.report.begin(), r.report.end(), '\n'), 25);
}

}  // namespace
}  // namespace orbset::test
