// Runs long enough to be spread over several threads give the report, the
// standard error and the end of a run on one processor, whichever block
// ends them; and two runs in one directory never mix their reports.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "e2e.hpp"

namespace orbset::test {
namespace {

// Runs orbset in dir on the first cpus processors (all when 0).
result run_on(const workdir& dir, int cpus) {
  command c;
  c.argv = {ORBSET_EXE};
  c.dir = dir.path();
  c.cpus = cpus;
  result r;
  static_cast<outcome&>(r) = run_program(c);
  // A report that is a device (the full disk) is not read back.
  if (!std::filesystem::is_symlink(dir.file("ORBSET.OUT"))) r.report = dir.read("ORBSET.OUT");
  return r;
}

// Whether this test may use two processors or more: on one, the runs on
// every processor are runs on one thread, and comparing them proves nothing.
bool parallel_here() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2;
}

// Standard error without the backtrace lines, whose frames and addresses
// depend on the thread that met the trap.
std::string without_backtrace(const std::string& err) {
  std::istringstream in(err);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind('#', 0) != 0) out += line + "\n";
  return out;
}

// A deck of `count` ordinary blocks: chains and rings of 2 to 20 centres
// with varied heteroatom terms, every one of them computed normally.
std::string ordinary(int count, int seed) {
  std::string deck;
  for (int b = 0; b < count; ++b) {
    const int n = 2 + (b * 7 + seed) % 19;
    const bool ring = b % 3 == 0 && n > 2;
    deck += "BLOCK " + std::to_string(seed) + "." + std::to_string(b) + "\n";
    char card[16];
    std::snprintf(card, sizeof card, "%3d%3d\n", n, (b % 2) ? n : n - 1 + (b % 3));
    deck += card;
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j < i; ++j) {
        const bool bonded = j == i - 1 || (ring && i == n && j == 1);
        deck += bonded ? ((b + i) % 5 == 0 ? "  0.8" : "   1.") : "   0.";
      }
      deck += (b + i) % 7 == 0 ? "  0.5\n" : "   0.\n";
    }
  }
  return deck;
}

const std::string trap_block = "OVERFLOW\n  2  2\n   0.\n 1E30   0.\n";
const std::string bad_card = "BAD CARD\n  3  2\n   0.\n   1.   0.\n   0.   x.   0.\n";
const std::string not_finite = "NOT FINITE\n  2  2\n  NaN\n   1.   0.\n";
const std::string too_big = "TOO BIG\n 21  2\n";
const std::string invalid_note = "NAN ALONE\n  1  0\n  NaN\n";

TEST(Parallel, EveryEndAsOnOneProcessor) {
  if (!parallel_here()) GTEST_SKIP() << "fewer than two processors to run on";
  const int blocks = 3000;  // about 600 KB: every thread is busy
  struct deck_case {
    const char* name;
    std::string deck;
  } cases[] = {
      {"normal", ordinary(blocks, 1)},
      {"normal with a note", ordinary(blocks / 2, 2) + invalid_note + ordinary(blocks / 2, 3)},
      {"trap first", trap_block + ordinary(blocks, 4)},
      {"trap middle", ordinary(blocks / 2, 5) + trap_block + ordinary(blocks / 2, 6)},
      {"trap last", ordinary(blocks, 7) + trap_block},
      {"bad card first", bad_card + ordinary(blocks, 8)},
      {"bad card middle", ordinary(blocks / 2, 9) + bad_card + ordinary(blocks / 2, 10)},
      {"bad card last", ordinary(blocks, 11) + bad_card},
      {"refused middle", ordinary(blocks / 2, 12) + not_finite + ordinary(blocks / 2, 13)},
      {"too big middle", ordinary(blocks / 2, 14) + too_big + ordinary(blocks / 2, 15)},
      {"card cut short at the end", ordinary(blocks, 16) + "CUT\n  3  2\n   0.\n   1."},
      {"order 0 ends early", ordinary(blocks / 2, 17) + "END\n  0  0\n" + ordinary(10, 18)},
  };
  for (const auto& c : cases) {
    workdir one, all;
    one.write("ORBSET.DAT", c.deck);
    all.write("ORBSET.DAT", c.deck);
    const result a = run_on(one, 1), b = run_on(all, 0);
    EXPECT_EQ(a.status, b.status) << c.name;
    EXPECT_EQ(a.signal, b.signal) << c.name;
    EXPECT_EQ(without_backtrace(a.err), without_backtrace(b.err)) << c.name;
    EXPECT_TRUE(a.report == b.report) << c.name << ": reports differ";
  }
}

// A report that cannot be written stops both runs at the same write with
// the same words.
TEST(Parallel, FullDiskAsOnOneProcessor) {
  if (!parallel_here()) GTEST_SKIP() << "fewer than two processors to run on";
  workdir one, all;
  for (const workdir* d : {&one, &all}) {
    d->write("ORBSET.DAT", ordinary(3000, 40));
    std::filesystem::create_symlink("/dev/full", d->file("ORBSET.OUT"));
  }
  result a = run_on(one, 1), b = run_on(all, 0);
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(b.status, 2);
  EXPECT_NE(a.err.find("No space left on device"), std::string::npos) << a.err;
  EXPECT_EQ(a.err, b.err);
}

// The threads of a long run, one that ends normally and one that ends by a
// trap, share nothing unguarded: built with ThreadSanitizer, whose findings
// would land on standard error, this is its check of the parallel run.
TEST(Parallel, ThreadsShareNothingUnguarded) {
  if (!parallel_here()) GTEST_SKIP() << "fewer than two processors to run on";
  const std::string decks[] = {ordinary(3000, 30),
                               ordinary(1500, 31) + trap_block + ordinary(1500, 32)};
  workdir normal, trapped;
  normal.write("ORBSET.DAT", decks[0]);
  trapped.write("ORBSET.DAT", decks[1]);
  const result a = run_on(normal, 0), b = run_on(trapped, 0);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.err, "");
  EXPECT_EQ(b.signal, SIGFPE);
  EXPECT_EQ(without_backtrace(b.err),
            "\nProgram received signal SIGFPE: Floating-point exception - erroneous arithmetic "
            "operation.\n\nBacktrace for this error:\n");
}

// The two runs' reports are told apart by their first block's title.
TEST(Parallel, TwoRunsInOneDirectoryLeaveOneWholeReport) {
  const std::string decks[] = {ordinary(4000, 20), "OTHER\n  2  2\n   0.\n   1.   0.\n" +
                                                        ordinary(4000, 21)};
  std::string whole[2];
  for (int k = 0; k < 2; ++k) {
    workdir d;
    d.write("ORBSET.DAT", decks[k]);
    whole[k] = run_on(d, 0).report;
    ASSERT_FALSE(whole[k].empty());
  }
  for (int round = 0; round < 4; ++round) {
    workdir d;
    d.write("ORBSET.DAT", decks[0]);
    // The second run starts on the other deck while the first is at work.
    std::thread first([&] { EXPECT_EQ(run_on(d, 0).status, 0); });
    ::usleep(static_cast<useconds_t>(2000 * round));
    // Saved as an editor saves: a new file put in the old one's place, so
    // that the first run goes on reading the deck it opened.
    d.write("ORBSET.NEW", decks[1]);
    std::filesystem::rename(d.file("ORBSET.NEW"), d.file("ORBSET.DAT"));
    const result second = run_on(d, 0);
    first.join();
    EXPECT_EQ(second.status, 0);
    const std::string report = d.read("ORBSET.OUT");
    EXPECT_TRUE(report == whole[0] || report == whole[1])
        << "round " << round << ": a report of " << report.size() << " bytes that is neither run's";
  }
}

}  // namespace
}  // namespace orbset::test
