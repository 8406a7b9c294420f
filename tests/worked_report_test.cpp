// Whole reports of small decks whose every line is known in advance.
#include <gtest/gtest.h>

#include "e2e.hpp"

namespace orbset::test {
namespace {

const std::string T = "TEST" + std::string(64, ' ');

// Two centres bonded with 1, two electrons: the 25-line report, character by
// character.
TEST(WorkedReport, TwoCentresByteForByte) {
  const auto r = run_deck("TEST\n  2  2\n   0.\n   1.   0.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.report, markers() + crlf({"1",
                                        " HUECKEL CALCULATION ON" + T,
                                        "0ORDER = 2;    NO.OF ELECTS = 2",
                                        "0INPUT ENERGY MATRIX",
                                        "   0.00",
                                        "   1.00  0.00",
                                        "           2",
                                        "0ENERGY EIGENVALUES",
                                        "  -1.0000  1.0000",
                                        "0TOTAL ENERGY =   -2.000000",
                                        "0EIGENVECTOR MATRIX (LCAO COEFFICIENTS - IN ROWS, IN ORDER OF INCREASING ENERGY)",
                                        "           2",
                                        "   0.7071  0.7071",
                                        "  -0.7071  0.7071",
                                        "0BOND  ORDER / ELECTRON POPULATION MATRIX",
                                        "   1.0000",
                                        "   1.0000  1.0000",
                                        "0SUM OF DIAGONAL ELEMENTS (NO OF PI ELECTRONS) =  2.000000",
                                        "0END OF " + T,
                                        "",
                                        "",
                                        "",
                                        "     THAT'S YER LOT, MATE!"}));
}

}  // namespace
}  // namespace orbset::test
