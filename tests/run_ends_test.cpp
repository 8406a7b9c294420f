// How a run ends: the normal stop, the error stop of a deck that is cut
// short, malformed or beyond the limits, the refusal of a non-finite matrix,
// the exception note and the signal end; each with its exact texts on
// standard error, its status and what the report keeps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace orbset::test {
namespace {

const std::string T = pad("T");

// The deck of a block of one centre valued 1 with two electrons, and its
// lines: energy -1, total energy -2, coefficient 1, population 2.
const std::string one_deck = "ONE\n  1  2\n   1.\n";
const lines one = one_centre("ONE", 2, "  1.00", " -1.0000", "   -2.000000");

// The lines of a block of negative order: no matrix card, no echo,
// coefficient or bond order row; the energy row is empty and, with no
// electron, both sums are zero.
lines negative(const std::string& title, const std::string& order, const std::string& trace) {
  lines block = heading(title, order);
  block.insert(block.end(), {trace, energy_head, "", total_head + "    0.000000", eigen_head, trace,
                             bond_head, sum_head + "  0.000000", "0END OF " + pad(title)});
  return block;
}

const std::string note = "Note: The following floating-point exceptions are signalling:";

// Runs that end with the normal stop and write nothing to standard error.
TEST(RunEnds, NormalStops) {
  const struct {
    const char* name;
    std::string deck;
    std::string report;
  } cases[] = {
      {"empty deck", "", empty_report()},
      {"first order 0", "FIRST\n  0  2\nJUNK\n", empty_report()},
      {"order 0 with electrons beyond any limit", "X\n  0 99\n", empty_report()},
      {"order 0 with negative electrons", "X\n  0 -5\n", empty_report()},
      {"order field of a minus and blanks", "X\n-    7\n", empty_report()},
      {"order 0 with a title after a block", one_deck + "END\n  0\nJUNK\n",
       markers() + text({one, closing})},
      {"two empty lines after the last block", one_deck + "\n\n", markers() + text({one, closing})},
      {"negative order reads no matrix card", "NEG\n -1 -2\n" + one_deck,
       markers() + text({negative("NEG", "0ORDER =-1;    NO.OF ELECTS =-2", "          -1"), one,
                         closing})},
      {"negative order with no electron", "NEG\n-10  0\n",
       markers() + text({negative("NEG", "0ORDER =**;    NO.OF ELECTS = 0", "         -10"),
                         closing})},
      // A negative zero off the diagonal couples nothing, so the infinity is
      // solved as written: no rotation, energies -Inf and -0.
      {"infinity beside an off-diagonal negative zero", "T\n  2  0\n  inf\n  -0.   0.\n",
       markers() + text({heading("T", "0ORDER = 2;    NO.OF ELECTS = 0"),
                         {"    Inf",
                          "  -0.00  0.00",
                          "           2",
                          energy_head,
                          "     -Inf -0.0000",
                          total_head + "    0.000000",
                          eigen_head,
                          "           2",
                          "   1.0000  0.0000",
                          "   0.0000  1.0000",
                          bond_head,
                          "   0.0000",
                          "   0.0000  0.0000",
                          sum_head + "  0.000000",
                          "0END OF " + T},
                         closing})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_deck(c.deck);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.report, c.report);
  }
}

// Runs that end with the error stop: status 2, the two lines on standard
// error, and the report as far as it got, without the closing lines.
TEST(RunEnds, ErrorStops) {
  const std::string card = "while reading the order card of ORBSET.DAT, line ";
  const std::string order_check = "while checking the order card of ORBSET.DAT, line ";
  const std::string not_finite =
      ": a matrix element is not finite, so the eigen-solver cannot converge";
  const struct {
    const char* name;
    std::string deck;
    std::string err;
    std::string report;
  } cases[] = {
      {"one empty line after the last block", one_deck + "\n",
       error_stop(card + "5", "End of file"), markers() + text({one})},
      {"end right after a title card", "T\n", error_stop(card + "2", "End of file"), markers()},
      {"end inside a title card", "T", error_stop(card + "2", "End of file"), markers()},
      {"end after the title of a second block", one_deck + "NEXT\n",
       error_stop(card + "5", "End of file"), markers() + text({one})},
      {"end right after the order card", "T\n  1  2\n",
       error_stop("while reading matrix card 1 of ORBSET.DAT, line 3", "End of file"),
       markers() + text({heading("T", "0ORDER = 1;    NO.OF ELECTS = 2")})},
      {"end inside the matrix cards", "T\n  3  2\n   1.\n   0.   2.\n",
       error_stop("while reading matrix card 3 of ORBSET.DAT, line 5", "End of file"),
       markers() + text({heading("T", "0ORDER = 3;    NO.OF ELECTS = 2"), {"   1.00", "   0.00  2.00"}})},
      {"electron field read before the order is used", "T\n  0 A\n",
       error_stop(card + "2, columns 4-5", "Bad value during integer read"), markers()},
      {"sign alone in the order field", "T\n  -  2\n",
       error_stop(card + "2, columns 1-3", "Bad value during integer read"), markers()},
      {"decimal point in the electron field", one_deck + "T\n  1 2.\n",
       error_stop(card + "5, columns 4-6", "Bad value during integer read"), markers() + text({one})},
      {"bad integer field of one column", "T\nx,\n",
       error_stop(card + "2, column 1", "Bad value during integer read"), markers()},
      {"bad real field", "T\n  2  2\n   0.\n   1.1.2.3\n",
       error_stop("while reading matrix card 2 of ORBSET.DAT, line 4, columns 6-10",
             "Bad value during floating point read"),
       markers() + text({heading("T", "0ORDER = 2;    NO.OF ELECTS = 2"), {"   0.00"}})},
      {"bad real field of one column", "T\n  2  2\n   0.\n   1.x,\n",
       error_stop("while reading matrix card 2 of ORBSET.DAT, line 4, column 6",
             "Bad value during floating point read"),
       markers() + text({heading("T", "0ORDER = 2;    NO.OF ELECTS = 2"), {"   0.00"}})},
      {"exponent sign without digits", "T\n  1  2\n1E+\n",
       error_stop("while reading matrix card 1 of ORBSET.DAT, line 3, columns 1-3",
             "Bad value during floating point read"),
       markers() + text({heading("T", "0ORDER = 1;    NO.OF ELECTS = 2")})},
      {"order above the capacity", one_deck + "BIG\n 21  2\n",
       error_stop(order_check + "5", "Order 21 exceeds the capacity of 20 centres"),
       markers() + text({one})},
      {"more electrons than two per orbital", "T\n  2  5\n   0.\n   1.   0.\n",
       error_stop(order_check + "2", "Electron count 5 exceeds 4, two for each of the 2 orbitals"),
       markers()},
      {"negative order with electrons", "T\n -1  1\n",
       error_stop(order_check + "2", "Electron count 1 exceeds 0, two for each of the 0 orbitals"),
       markers()},
      {"infinity with a bond", "T\n  2  2\n  inf\n   1.   0.\n",
       error_stop("while diagonalising block 1 of ORBSET.DAT, lines 1-4", "Block 1" + not_finite),
       markers() + text({heading("T", "0ORDER = 2;    NO.OF ELECTS = 2"),
                         {"    Inf", "   1.00  0.00", "           2"}})},
      {"NaN off the diagonal of a second block", one_deck + "NAN\n  2  0\n   0.\n  nan   0.\n",
       error_stop("while diagonalising block 2 of ORBSET.DAT, lines 4-7", "Block 2" + not_finite),
       markers() + text({one, heading("NAN", "0ORDER = 2;    NO.OF ELECTS = 0"),
                         {"   0.00", "    NaN  0.00", "           2"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_deck(c.deck);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.report, c.report);
  }
}

// An earlier, longer report leaves nothing behind.
TEST(RunEnds, LongerReportIsReplaced) {
  workdir w;
  w.write("ORBSET.DAT", one_deck);
  std::string old;
  for (int i = 0; i < 500; ++i) old += "OLD REPORT LINE " + std::to_string(i) + "\r\n";
  w.write("ORBSET.OUT", old);
  const auto r = w.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(w.read("ORBSET.OUT"), markers() + text({one, closing}));
}

// The exception note lists the sticky flags that a completed run raised.
// Where the report's middle is not fixed in advance (the subnormal's
// results), its start and its end are compared.
TEST(RunEnds, ExceptionNote) {
  const struct {
    const char* name;
    std::string deck;
    std::string flags;
    bool exact;  // the report is start + end, or only starts and ends so
    std::string start, end;
  } cases[] = {
      {"NaN on a diagonal without bonds", "T\n  1  2\n  NaN\n", " IEEE_INVALID_FLAG", true,
       markers() + text({one_centre("T", 2, "   NaN", "     NaN", "         NaN")}),
       text({closing})},
      {"subnormal diagonal beside a bond", "T\n  2  2\n1E-40\n   1.   2.\n", " IEEE_DENORMAL", false,
       markers() + text({heading("T", "0ORDER = 2;    NO.OF ELECTS = 2"),
                         {"   0.00", "   1.00  2.00", "           2"}}),
       text({{"0END OF " + T}, closing})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_deck(c.deck);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, note + c.flags + "\n");
    EXPECT_EQ(r.out, "");
    if (c.exact) {
      EXPECT_EQ(r.report, c.start + c.end);
      continue;
    }
    EXPECT_EQ(r.report.substr(0, c.start.size()), c.start);
    ASSERT_GE(r.report.size(), c.end.size());
    EXPECT_EQ(r.report.substr(r.report.size() - c.end.size()), c.end);
  }
}

// An overflow, or an underflow inside a rotation, ends the run with the
// signal end, and the report keeps the lines written before it.
TEST(RunEnds, SignalEnds) {
  const struct {
    const char* name;
    std::string deck;
    std::string report;
  } cases[] = {
      {"an overflow", one_deck + "BIG\n  2  2\n   0.\n 1E30   0.\n",
       markers() + text({one, heading("BIG", "0ORDER = 2;    NO.OF ELECTS = 2"),
                         {"   0.00", " ******  0.00", "           2"}})},
      // A coupling of 1E-10 beside a diagonal difference of 1E20 makes the
      // sine about 5E-31, so its square, which the solver rounds with an SSE
      // multiplication rather than an x87 store, underflows.
      {"underflow inside a rotation", one_deck + "TINY\n  2  2\n 1E20\n1E-10   0.\n",
       markers() + text({one, heading("TINY", "0ORDER = 2;    NO.OF ELECTS = 2"),
                         {" ******", "   0.00  0.00", "           2"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_deck(c.deck);
    EXPECT_FALSE(expect_signal_end(r).empty());
    EXPECT_EQ(r.report, c.report);
  }
}

// Arguments on the command line change nothing.
TEST(RunEnds, ArgumentsAreIgnored) {
  workdir w;
  w.write("ORBSET.DAT", one_deck);
  command c;
  c.argv = {ORBSET_EXE, "-h", "--help", "ORBSET.OUT", "OTHER.DAT"};
  c.dir = w.path();
  const outcome r = run_program(c);
  ASSERT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(w.read("ORBSET.OUT"), markers() + text({one, closing}));
  EXPECT_FALSE(w.exists("OTHER.DAT"));
}

}  // namespace
}  // namespace orbset::test
