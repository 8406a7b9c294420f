// orbset-check as a user runs it: the compiler-style lines with the card
// and its caret line, the exit status of each verdict, the default deck, the
// deck operand, and that it leaves the directory as it found it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace {

using ran = orbset::test::outcome;

// Runs orbset-check with args in dir, collecting both streams.
ran check(const orbset::test::workdir& w, const std::vector<std::string>& args) {
  orbset::test::command c;
  c.argv = {ORBSET_CHECK_EXE};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.dir = w.path();
  return orbset::test::run_program(c);
}

TEST(CheckCli, ErrorLineCardAndCaret) {
  orbset::test::workdir w;
  w.write("tab.dat", "T\n  2  2\n   0.\n \t 1.   0.\n");
  const ran r = check(w, {"tab.dat"});
  EXPECT_EQ(r.status, 2);
  // The field in columns 1-5 holds the TAB; the caret line repeats the TAB
  // where the card has one, so that both lines expand it alike.
  const std::string head = "tab.dat:4:1: error: bad value in matrix card 2 (columns 1-5): a TAB character";
  EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
  EXPECT_NE(r.out.find("\n  \t 1.   0.\n ^~~~~\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(CheckCli, StatusOfEachVerdictAndDefaultDeck) {
  orbset::test::workdir w;
  w.write("ORBSET.DAT", orbset::test::worked_deck);
  ran r = check(w, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");

  w.write("ORBSET.DAT", "T\n  2  2\n   0.\n  -1.   0.\n");
  r = check(w, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("ORBSET.DAT:4:1: warning: a negative off-diagonal term (-1)", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n   -1.   0.\n ^~~~~\n"), std::string::npos) << r.out;

  // A title where the order card belongs: orbset stops there, and so does
  // the check, with status 2; no report is written by either check.
  w.write("ORBSET.DAT", "T\n  2  2\n   0.\n   1.   0.\n\nNEXT\n  1  2\n   0.\n");
  r = check(w, {"ORBSET.DAT"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.rfind("ORBSET.DAT:6:1: error:", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("ORBSET.DAT:5:1: note:"), std::string::npos) << r.out;
  EXPECT_FALSE(w.exists("ORBSET.OUT"));
}

// The deck is read as its cards are taken: places stay right across the
// reads of a long deck, and a card far longer than any card is shown only
// as far as its first 4096 bytes.
TEST(CheckCli, LongDeckReadCardByCard) {
  orbset::test::workdir w;
  const std::string ethylene = "ETHYLENE\n  2  2\n   0.\n   1.   0.\n";
  std::string deck = "LONG\n  2  2" + std::string(100000, 'X') + "\n   0.\n   1.   0.\n";
  for (int b = 0; b < 5000; ++b) deck += ethylene;
  deck += "LAST\n  2  2\n   0.\n  1 0   0.\n";
  w.write("long.dat", deck);
  const ran r = check(w, {"long.dat"});
  EXPECT_EQ(r.status, 1);
  const std::string first = "long.dat:2:7: warning: text beyond column 6 of the order card is not read";
  ASSERT_EQ(r.out.rfind(first, 0), 0u) << r.out.substr(0, 200);
  const std::size_t card = r.out.find('\n') + 1;
  EXPECT_EQ(r.out.substr(card, r.out.find('\n', card) - card), "   2  2" + std::string(4090, 'X'));
  // Four lines to a block: the last block's matrix card 2 is line 20008.
  EXPECT_NE(r.out.find("long.dat:20008:1: warning: read as 10: blanks inside a field are ignored"),
            std::string::npos);
}

// A 100 MB card without a line end, through a pipe, under a 40 MB limit of
// address space: read past in bounded memory, then the deck's end reported.
TEST(CheckCli, EndlessCardInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
  orbset::test::workdir w;
  orbset::test::command c;
  c.argv = {"/bin/sh", "-c",
            "head -c 100000000 /dev/zero | tr '\\0' X | { ulimit -v 40000; exec \"$0\" /dev/stdin; }",
            ORBSET_CHECK_EXE};
  c.dir = w.path();
  const ran r = orbset::test::run_program(c);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out.rfind("/dev/stdin:2:1: error: end of file where the order card belongs", 0), 0u)
      << r.out.substr(0, 200);
  EXPECT_EQ(r.err, "");
}

TEST(CheckCli, MissingDeckIsNeitherCreatedNorClean) {
  orbset::test::workdir w;
  const ran r = check(w, {});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("orbset-check: cannot open ORBSET.DAT"), std::string::npos) << r.err;
  EXPECT_FALSE(w.exists("ORBSET.DAT"));
  EXPECT_FALSE(w.exists("ORBSET.OUT"));
}

// Help, version and unknown options are the companions' shared command
// line (companion_cli_test); here the deck operand: one at most, and one
// that looks like an option after "--".
TEST(CheckCli, DeckOperand) {
  orbset::test::workdir w;
  ran r = check(w, {"a.dat", "b.dat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "orbset-check: more than one deck given: 'b.dat'\nTry 'orbset-check --help' for more information.\n");
  w.write("-odd.dat", orbset::test::worked_deck);
  r = check(w, {"--", "-odd.dat"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = check(w, {"-odd.dat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("orbset-check: invalid option -- 'o'\n", 0), 0u) << r.err;
}

}  // namespace
