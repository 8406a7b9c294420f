// The library's block and deck entries: the values behind the report's
// figures, how a block ends, and calls from several threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e.hpp"
#include "orbset/block.hpp"
#include "orbset/deck.hpp"
#include "orbset/run.hpp"
#include "run/engine/report/report_fields.hpp"

namespace {

using orbset::block_end;
using orbset::block_input;
using orbset::block_result;

// One report line of fields of width w with d decimals.
std::string row(const float* v, int count, int stride, int w, int d) {
  std::string s = " ";
  for (int i = 0; i < count; ++i) {
    char f[orbset::maxfld];
    orbset::fixfld(v[i * stride], w, d, f);
    s.append(f, static_cast<std::size_t>(w));
  }
  return s;
}

std::string field(float v, int w, int d) {
  char f[orbset::maxfld];
  orbset::fixfld(v, w, d, f);
  return {f, static_cast<std::size_t>(w)};
}

block_input chain(int n, int ne, bool ring = false) {
  block_input b;
  b.n = n;
  b.ne = ne;
  for (int i = 1; i < n; ++i) b.h[i][i - 1] = 1.0f;
  if (ring) b.h[n - 1][0] = 1.0f;
  return b;
}

// Every block of the bundled deck, computed in memory, prints as the
// report prints it: energies, total energy, coefficients, bond orders and
// their sum, field for field.
TEST(Api, ValuesAreThoseBehindTheReport) {
  const std::string deck = orbset::test::read_file(ORBSET_SOURCE_DIR "/examples/ORBSET.DAT");
  const auto run = orbset::test::run_deck(deck);
  ASSERT_EQ(run.status, 0);
  const auto lines = orbset::test::report_lines(run.report);

  orbset::deck_reader in(deck.data(), deck.size());
  block_input b;
  std::size_t at = 0;
  int blocks = 0;
  while (in.next(b)) {
    ++blocks;
    const block_result r = orbset::solve(b);
    ASSERT_EQ(r.end, block_end::normal) << b.title;
    const int n = r.n;
    auto find = [&](const std::string& head) {
      while (at < lines.size() && lines[at].rfind(head, 0) != 0) ++at;
      EXPECT_LT(at, lines.size()) << head;
      return at++;
    };
    EXPECT_EQ(lines[find("0ENERGY EIGENVALUES") + 1], row(r.energies, n, 1, 8, 4));
    EXPECT_EQ(lines[find("0TOTAL ENERGY =")], "0TOTAL ENERGY =" + field(r.total_energy, 12, 6));
    const std::size_t c = find("0EIGENVECTOR MATRIX") + 2;  // after the order line
    for (int k = 0; k < n; ++k) EXPECT_EQ(lines[c + static_cast<std::size_t>(k)], row(r.coefficients[k], n, 1, 8, 4));
    const std::size_t p = find("0BOND  ORDER");
    for (int i = 0; i < n; ++i) EXPECT_EQ(lines[p + 1 + static_cast<std::size_t>(i)], row(r.bond_orders[i], i + 1, 1, 8, 4));
    EXPECT_EQ(lines[find("0SUM OF DIAGONAL")],
              "0SUM OF DIAGONAL ELEMENTS (NO OF PI ELECTRONS) =" + field(r.electron_sum, 10, 6));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.bond_orders[i][j]),
                  std::bit_cast<std::uint32_t>(r.bond_orders[j][i]));
  }
  EXPECT_EQ(blocks, 5);
}

// Closed forms of Hueckel theory: chains and rings of equal centres.
TEST(Api, ClosedForms) {
  const double r5 = std::sqrt(5.0), r2 = std::sqrt(2.0);
  struct expect {
    block_input in;
    std::vector<double> energies;
    double total;
    int i, j;          // a bonded pair
    double order;      // its bond order
    std::vector<int> occupation;
  };
  const expect cases[] = {
      // butadiene: x = -+(1 +- sqrt 5)/2; p12 = 2/sqrt 5 * ... = 0.8944, p23 = 0.4472
      {chain(4, 4), {-(1 + r5) / 2, -(r5 - 1) / 2, (r5 - 1) / 2, (1 + r5) / 2}, -2 * r5, 0, 1,
       2 / r5, {2, 2, 0, 0}},
      // allyl radical: -sqrt 2, 0, sqrt 2; two electrons in the lowest, one in the middle
      {chain(3, 3), {-r2, 0, r2}, -2 * r2, 0, 1, 1 / r2, {2, 1, 0}},
      // benzene: -2, -1, -1, 1, 1, 2; every bond 2/3
      {chain(6, 6, true), {-2, -1, -1, 1, 1, 2}, -8, 0, 1, 2.0 / 3, {2, 2, 2, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const block_result r = orbset::solve(c.in);
    ASSERT_EQ(r.end, block_end::normal);
    for (int k = 0; k < c.in.n; ++k) {
      EXPECT_NEAR(r.energies[k], c.energies[static_cast<std::size_t>(k)], 2e-6);
      EXPECT_EQ(r.occupation[k], c.occupation[static_cast<std::size_t>(k)]);
    }
    EXPECT_NEAR(r.total_energy, c.total, 1e-5);
    EXPECT_NEAR(r.bond_orders[c.i][c.j], c.order, 2e-6);
    EXPECT_NEAR(r.electron_sum, c.in.ne, 1e-5);
  }
}

unsigned x87cw() {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
unsigned mxcsr() {
  std::uint32_t mx;
  asm volatile("stmxcsr %0" : "=m"(mx));
  return mx;
}

// A trap ends its block and nothing else: the next block computes, and the
// caller's floating-point mode is what it was. The trap's kind is the
// exception that trapped, and its flags are every flag raised up to the
// trap: the square of the norm's off-diagonal element is the first store of
// a block of two centres; for a subnormal element, loading it raised the
// denormal flag before its square underflowed.
TEST(Api, TrapEndsTheBlockOnly) {
  const unsigned cw = x87cw(), mx = mxcsr() & ~0x3Fu;
  struct {
    float off;  // the off-diagonal element of two centres
    const char* words;
    orbset::trap_kind kind;
    unsigned flags;  // every flag the block raised (inexact left out)
  } traps[] = {
      {1.0E30f, "overflow", orbset::trap_kind::overflow, orbset::flag_overflow},
      {1.0E-30f, "underflow", orbset::trap_kind::underflow, orbset::flag_underflow},
      {1.0E-40f, "underflow", orbset::trap_kind::underflow, orbset::flag_underflow | orbset::flag_denormal},
  };
  for (const auto& t : traps) {
    SCOPED_TRACE(t.off);
    block_input b = chain(2, 2);
    b.h[1][0] = t.off;
    const block_result r = orbset::solve(b);
    EXPECT_EQ(r.end, block_end::trap);
    EXPECT_EQ(r.trap, t.kind);
    EXPECT_NE(r.reason.find(t.words), std::string::npos) << r.reason;
    EXPECT_EQ(r.flags, t.flags);
    EXPECT_EQ(x87cw(), cw);
    EXPECT_EQ(mxcsr() & ~0x3Fu, mx);
    const block_result ok = orbset::solve(chain(6, 6, true));
    EXPECT_EQ(ok.end, block_end::normal);
    EXPECT_EQ(ok.trap, orbset::trap_kind::none);
    EXPECT_NEAR(ok.energies[0], -2.0, 2e-6);
  }
}

// The SIGFPE handler the library installs keeps the one it found: a SIGFPE
// outside the library's calls reaches it, a trap inside one still ends only
// that call. In a fresh process, whose first call installs the library's.
void found_handler(int) { ::_exit(3); }

TEST(ApiDeathTest, HandlerFoundIsKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction sa {};
        sa.sa_handler = found_handler;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGFPE, &sa, nullptr);
        block_input b = chain(2, 2);
        b.h[1][0] = 1.0E30f;
        if (orbset::solve(b).trap != orbset::trap_kind::overflow) ::_exit(1);
        ::raise(SIGFPE);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(Api, Refusals) {
  block_input nan = chain(3, 2);
  nan.h[2][1] = std::numeric_limits<float>::quiet_NaN();
  struct {
    block_input in;
    const char* words;
  } cases[] = {{chain(21, 2), "order 21"},
               {chain(0, 0), "order 0"},
               {chain(3, 7), "electron count 7"},
               {nan, "not finite"}};
  for (const auto& c : cases) {
    const block_result r = orbset::solve(c.in);
    EXPECT_EQ(r.end, block_end::refused);
    EXPECT_NE(r.reason.find(c.words), std::string::npos) << r.reason;
  }
}

// A card the program stops at is the reader's error, with the program's
// own two lines.
TEST(Api, DeckErrorsAreTheProgramsStops) {
  const std::string decks[] = {
      "BUTADIENE\n  4  4\n   0.\n   1.   0.\n   0.   x.   0.\n",
      "BIG\n 21  2\n",
      "EARLY END\n  3  2\n   0.\n",
  };
  for (const auto& deck : decks) {
    const auto run = orbset::test::run_deck(deck);
    ASSERT_EQ(run.status, 2) << deck;
    orbset::deck_reader in(deck.data(), deck.size());
    block_input b;
    try {
      while (in.next(b)) {
      }
      ADD_FAILURE() << "no error for " << deck;
    } catch (const orbset::deck_error& e) {
      EXPECT_EQ(std::string(e.what()) + "\n", run.err);
    }
  }
}

// Blocks solved on two threads at once give the bits they give one after
// another.
TEST(Api, ThreadsGiveTheSameBits) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> h(-1.0f, 1.0f);
  std::vector<block_input> blocks(300);
  for (auto& b : blocks) {
    b.n = 2 + static_cast<int>(rng() % 19);
    b.ne = static_cast<int>(rng() % static_cast<unsigned>(2 * b.n + 1));
    for (int i = 0; i < b.n; ++i)
      for (int j = 0; j <= i; ++j) b.h[i][j] = h(rng);
    if (rng() % 10 == 0) b.h[1][0] = 1.0E30f;  // some of them trap
  }
  std::vector<block_result> alone(blocks.size()), both(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) alone[i] = orbset::solve(blocks[i]);
  auto part = [&](std::size_t first) {
    for (std::size_t i = first; i < blocks.size(); i += 2) both[i] = orbset::solve(blocks[i]);
  };
  std::thread t0(part, 0), t1(part, 1);
  t0.join();
  t1.join();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto &x = alone[i], &y = both[i];
    EXPECT_EQ(x.end, y.end);
    EXPECT_EQ(x.flags, y.flags);
    EXPECT_EQ(std::memcmp(x.energies, y.energies, sizeof x.energies), 0) << i;
    EXPECT_EQ(std::memcmp(x.coefficients, y.coefficients, sizeof x.coefficients), 0) << i;
    EXPECT_EQ(std::memcmp(x.bond_orders, y.bond_orders, sizeof x.bond_orders), 0) << i;
  }
}

// The batch entry gives every block exactly what solve() gives it: ordinary
// blocks of every order in runs of random length (each order's blocks then
// fill the lanes' groups across the runs, the last group of an order part
// full), and among them blocks refused at once or for their matrix, blocks
// that raise a flag, blocks that trap in the solver and one that traps in
// the analysis after a clean solve.
TEST(Api, SolveManyGivesWhatSolveGives) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> bond(0.7f, 1.2f), het(0.3f, 2.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<block_input> blocks;
  while (blocks.size() < 600) {
    const int n = 1 + static_cast<int>(rng() % 20);
    const std::size_t run = 1 + rng() % 19;
    for (std::size_t k = 0; k < run; ++k) {
      block_input b;
      b.n = n;
      b.ne = static_cast<int>(rng() % static_cast<unsigned>(2 * n + 1));
      for (int i = 1; i < n; ++i) b.h[i][i - 1] = rng() % 4 ? 1.0f : bond(rng);
      if (n > 5 && rng() % 2) b.h[n - 1][n - 6] = 1.0f;  // a ring
      for (int i = 0; i < n; ++i)
        if (rng() % 5 == 0) b.h[i][i] = het(rng);
      blocks.push_back(b);
    }
  }
  block_input isolated_giants = chain(4, 4);
  isolated_giants.h[1][0] = 0.0f;
  isolated_giants.h[2][1] = 0.0f;
  isolated_giants.h[0][0] = isolated_giants.h[1][1] = 1.5e38f;  // twice each energy, twice over, overflows
  struct special {
    const char* what;
    block_input b;
  };
  std::vector<special> specials = {
      {"order 0", chain(1, 0)},  {"order 21", chain(1, 0)}, {"too many electrons", chain(4, 9)},
      {"NaN beside a bond", chain(5, 4)}, {"NaN, nothing coupled", chain(1, 2)}, {"subnormal", chain(6, 6, true)},
      {"norm underflows", chain(6, 6)}, {"norm overflows", chain(7, 6)}, {"analysis overflows", isolated_giants},
  };
  specials[0].b.n = 0;
  specials[1].b.n = 21;
  specials[3].b.h[2][2] = nan;
  specials[4].b.h[0][0] = nan;  // compared only by the sort
  specials[5].b.h[3][3] = 0x1p-140f;
  specials[6].b.h[1][0] = 1e-25f;
  specials[7].b.h[1][0] = 1e30f;
  for (std::size_t k = 0; k < specials.size(); ++k) {
    // Each twice: once inside a run of its order, once where the order changes.
    blocks.insert(blocks.begin() + static_cast<long>(37 * k + 5), specials[k].b);
    blocks.insert(blocks.begin() + static_cast<long>(31 * k + 300), specials[k].b);
  }

  std::vector<block_result> many(blocks.size());
  orbset::solve_many(blocks.data(), many.data(), blocks.size());
  int trapped = 0, flagged = 0, refused = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const block_result one = orbset::solve(blocks[i]);
    const block_result& x = many[i];
    SCOPED_TRACE("block " + std::to_string(i) + " of order " + std::to_string(blocks[i].n));
    ASSERT_EQ(x.end, one.end);
    EXPECT_EQ(x.reason, one.reason);
    EXPECT_EQ(x.trap, one.trap);
    EXPECT_EQ(x.flags, one.flags);
    EXPECT_EQ(x.n, one.n);
    EXPECT_EQ(x.ne, one.ne);
    EXPECT_EQ(std::memcmp(x.energies, one.energies, sizeof x.energies), 0);
    EXPECT_EQ(std::memcmp(x.occupation, one.occupation, sizeof x.occupation), 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(x.total_energy), std::bit_cast<std::uint32_t>(one.total_energy));
    EXPECT_EQ(std::memcmp(x.coefficients, one.coefficients, sizeof x.coefficients), 0);
    EXPECT_EQ(std::memcmp(x.bond_orders, one.bond_orders, sizeof x.bond_orders), 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(x.electron_sum), std::bit_cast<std::uint32_t>(one.electron_sum));
    trapped += one.end == block_end::trap;
    refused += one.end == block_end::refused;
    flagged += one.end == block_end::normal && one.flags != 0;
  }
  // The specials met the ends they were made for.
  EXPECT_EQ(trapped, 6);
  EXPECT_EQ(refused, 8);
  EXPECT_EQ(flagged, 4);
}

// Two whole runs on two threads at once, each on its own files, leave the
// reports and ends that the program leaves for the same decks.
TEST(Api, TwoRunsOnTwoThreads) {
  const std::string examples = orbset::test::read_file(ORBSET_SOURCE_DIR "/examples/ORBSET.DAT");
  // The second deck ends by a trap in its second block.
  const std::string trapping = examples + "OVERFLOW\n  2  2\n   0.\n 1E30   0.\n" + examples;
  const std::string decks[] = {examples, trapping};
  orbset::test::result want[2];
  for (int k = 0; k < 2; ++k) want[k] = orbset::test::run_deck(decks[k]);
  ASSERT_EQ(want[0].status, 0);
  ASSERT_EQ(want[1].signal, SIGFPE);

  for (int round = 0; round < 3; ++round) {
    orbset::test::workdir dirs[2];
    orbset::run_result got[2];
    auto one = [&](int k) {
      dirs[k].write("ORBSET.DAT", decks[k]);
      orbset::run r(dirs[k].file("ORBSET.DAT").string(), dirs[k].file("ORBSET.OUT").string());
      got[k] = r.execute();
    };
    std::thread t0(one, 0), t1(one, 1);
    t0.join();
    t1.join();
    EXPECT_EQ(got[0].end, orbset::run_end::normal);
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(got[1].end, orbset::run_end::trap);
    EXPECT_EQ(got[1].trap, orbset::trap_kind::overflow);
    // The examples before the trap raise no flag; the norm's square of 1E30
    // overflows at its store.
    EXPECT_EQ(got[1].flags, unsigned{orbset::flag_overflow});
    for (int k = 0; k < 2; ++k) EXPECT_EQ(dirs[k].read("ORBSET.OUT"), want[k].report) << k;
  }
}

// An error of the run comes back with the program's texts, and its note at
// the normal stop too.
TEST(Api, RunEndsCarryTheProgramsTexts) {
  const std::string decks[] = {
      "BAD\n  2  2\n   0.\n   x.   0.\n",
      "NAN\n  1  0\n  NaN\n",
  };
  for (const auto& deck : decks) {
    const auto want = orbset::test::run_deck(deck);
    orbset::test::workdir dir;
    dir.write("ORBSET.DAT", deck);
    orbset::run r(dir.file("ORBSET.DAT").string(), dir.file("ORBSET.OUT").string());
    const orbset::run_result got = r.execute();
    EXPECT_EQ(got.status, want.status) << deck;
    EXPECT_EQ(dir.read("ORBSET.OUT"), want.report);
    if (got.end == orbset::run_end::error) {
      // The program names the files by the names it opens them by.
      std::string err = "orbset: " + got.where + "\nRun-time error: " + got.why + "\n";
      const std::string path = dir.file("ORBSET.DAT").string();
      err.replace(err.find(path), path.size(), "ORBSET.DAT");
      EXPECT_EQ(err, want.err);
    } else {
      EXPECT_EQ(got.note, want.err);
    }
  }
}

}  // namespace
