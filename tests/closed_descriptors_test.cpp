// Every program started with standard input, output or error closed: the
// files it opens never take their place, so that no message lands in a
// deck, a report or an exported file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.hpp"

namespace orbset::test {
namespace {

// Runs a program in w through sh with the given redirections closing
// descriptors, e.g. "2>&-".
outcome run_closed(const workdir& w, const std::string& closing, const std::vector<std::string>& argv) {
  command c;
  std::string line = "exec";
  for (std::size_t i = 0; i < argv.size(); ++i) line += " \"$" + std::to_string(i) + "\"";
  c.argv = {"/bin/sh", "-c", line + " " + closing};
  c.argv.insert(c.argv.end(), argv.begin(), argv.end());
  c.dir = w.path();
  return run_program(c);
}

const char* const closings[] = {"2>&-", "<&- 2>&-", ">&- 2>&-", "<&- >&- 2>&-"};

// A deck the run stops at on its second block: the error stop writes its
// lines to standard error.
const std::string stopping = worked_deck + "BAD\n  2  2\n   x.\n";

TEST(ClosedDescriptors, OrbsetWritesNothingIntoItsFiles) {
  workdir ref;
  ref.write("ORBSET.DAT", stopping);
  const outcome expected = ref.run();
  ASSERT_EQ(expected.status, 2);
  for (const char* closing : closings) {
    SCOPED_TRACE(closing);
    workdir w;
    w.write("ORBSET.DAT", stopping);
    const outcome r = run_closed(w, closing, {ORBSET_EXE});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(w.read("ORBSET.DAT"), stopping);
    EXPECT_EQ(w.read("ORBSET.OUT"), ref.read("ORBSET.OUT"));
  }
}

#ifdef ORBSET_CHECK_EXE
TEST(ClosedDescriptors, OrbsetCheckLeavesTheDeck) {
  for (const char* closing : closings) {
    SCOPED_TRACE(closing);
    workdir w;
    w.write("ORBSET.DAT", stopping);
    const outcome r = run_closed(w, closing, {ORBSET_CHECK_EXE});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(w.read("ORBSET.DAT"), stopping);
  }
}
#endif

#ifdef ORBSET_EXPORT_EXE
TEST(ClosedDescriptors, OrbsetExportWritesOnlyJson) {
  for (const char* closing : closings) {
    SCOPED_TRACE(closing);
    workdir w;
    w.write("ORBSET.DAT", stopping);
    const outcome r = run_closed(w, closing, {ORBSET_EXPORT_EXE, "--json", "out.jsonl"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(w.read("ORBSET.DAT"), stopping);
    // One object for the block, one for the stop; no message among them.
    const std::string out = w.read("out.jsonl");
    EXPECT_EQ(out.find("orbset-export:"), std::string::npos) << out;
    EXPECT_EQ(out.front(), '{') << out;
  }
}
#endif

#ifdef ORBSET_DECK_EXE
TEST(ClosedDescriptors, OrbsetDeckSkipLineStaysOutOfTheDeck) {
  for (const char* closing : closings) {
    SCOPED_TRACE(closing);
    workdir w;
    // Methane has no pi centre and is skipped with a line on standard error.
    w.write("in.smi", "C methane\nC=C ethylene\n");
    const outcome r = run_closed(w, closing, {ORBSET_DECK_EXE, "-o", "out.dat", "--map", "out.map", "in.smi"});
    EXPECT_EQ(r.status, 1);
    const std::string deck = w.read("out.dat");
    EXPECT_EQ(deck.rfind("ethylene", 0), 0u) << deck;
    EXPECT_EQ(deck.find("skipped"), std::string::npos) << deck;
    EXPECT_EQ(w.read("out.map").find("skipped"), std::string::npos);
  }
}
#endif

}  // namespace
}  // namespace orbset::test
