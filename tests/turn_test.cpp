// The vector form of a plane rotation against the plain extended-precision
// form, bit for bit, over millions of pairs; and the cases where a plain
// double computation would round differently.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "kernels/turn.hpp"

namespace orbset {
namespace {

using Turn = fp_test;

// Runs both forms on copies of the same pairs; counts the pairs that differ.
int mismatches(const float* p0, const float* q0, int count, float c, float s) {
  float p1[64], q1[64], p2[64], q2[64];
  for (int k = 0; k < count; ++k) {
    p1[k] = p2[k] = p0[k];
    q1[k] = q2[k] = q0[k];
  }
  turn_pairs(p1, q1, count, c, s);
  turn_pairs_ext(p2, q2, count, c, s);
  settle();
  int bad = 0;
  for (int k = 0; k < count; ++k) bad += bits(p1[k]) != bits(p2[k]) || bits(q1[k]) != bits(q2[k]);
  return bad;
}

TEST_F(Turn, MatchesTheExtendedFormOnMillionsOfPairs) {
  std::mt19937_64 gen(20261215);
  // Values of every magnitude whose products and sums stay in range, plus
  // zeros and numbers with few significant bits, where ties are likely.
  auto value = [&]() -> float {
    const auto r = gen();
    switch (r % 8) {
      case 0: return 0.0f;
      case 1: return static_cast<float>(static_cast<int>(r >> 8) % 64) / 8.0f;
      default: {
        const auto frac = static_cast<std::uint32_t>(r >> 20) & 0x7FFFFFu;
        const auto ex = static_cast<std::uint32_t>(127 - 40 + (r >> 50) % 80);
        return std::bit_cast<float>((static_cast<std::uint32_t>(r >> 63) << 31) | (ex << 23) | frac);
      }
    }
  };
  std::uniform_real_distribution<double> angle(-0.8, 0.8);
  long pairs = 0, bad = 0;
  while (pairs < 8'000'000) {
    const int count = 1 + static_cast<int>(gen() % 40);
    float p[64], q[64];
    for (int k = 0; k < count; ++k) {
      p[k] = value();
      q[k] = value();
    }
    // Sines and cosines as the solver makes them, and now and then tiny ones
    // whose products sit far below the other term.
    const double th = gen() % 4 == 0 ? std::ldexp(angle(gen), -static_cast<int>(gen() % 30)) : angle(gen);
    const float c = static_cast<float>(std::cos(th)), s = static_cast<float>(std::sin(th));
    bad += mismatches(p, q, count, c, s);
    pairs += count;
  }
  EXPECT_EQ(bad, 0) << "of " << pairs << " pairs";
}

// p c is a midpoint between two neighbouring floats and q s lies between half
// a unit of the 64-bit and of the 53-bit last place below it: the extended
// form rounds p c - q s down, while its double value is the midpoint itself
// and would round to even, upwards.
TEST_F(Turn, MidpointsThatDoubleAloneWouldRoundWrongly) {
  const float c = 1.0f + 0x1p-23f, s = 0x1p-30f;
  // The trap-free double computation, for contrast.
  const double h = 3.0 * c - double{0x1p-30f} * s;
  ASSERT_NE(bits(static_cast<float>(h)), bits(3.0f + 0x1p-22f));
  // The midpoint pair first, last, and in the pairs that a run whose length
  // is not a multiple of four turns twice over.
  for (const int count : {1, 4, 6, 7, 9})
    for (int at = 0; at < count; ++at) {
      float p[9], q[9];
      for (int k = 0; k < count; ++k) {
        p[k] = 1.0f + static_cast<float>(k);
        q[k] = 0.5f;
      }
      p[at] = 3.0f;
      q[at] = 0x1p-30f;
      EXPECT_EQ(mismatches(p, q, count, c, s), 0) << count << " pairs, midpoint at " << at;
      turn_pairs(p, q, count, c, s);
      settle();
      // 3 + 1.5 units, less a hair: down.
      EXPECT_EQ(bits(p[at]), bits(3.0f + 0x1p-22f)) << count << " pairs, midpoint at " << at;
    }
  float p[4] = {3.0f, 3.0f, -3.0f, 3.0f}, q[4] = {0x1p-30f, 0x1p-31f, -0x1p-30f, -0x1p-30f};
  EXPECT_EQ(mismatches(p, q, 4, c, s), 0);
}

// Below the normal range a float's midpoints have fewer significant bits than
// the double's test looks at: p c - q s = 2^-127 + 2^-150 + 2^-185 lies just
// above the midpoint 2^-127 + 2^-150 between two subnormals and rounds up
// (0x00400001), while its double drops the last term and would round to
// even (0x00400000). With underflow masked that value is stored, not
// trapped, so the vector form must not be the one to round it.
TEST_F(Turn, SubnormalMidpointWithUnderflowMasked) {
  fpquiet();
  const sse_traps traps;  // mirrors the masks: nothing traps
  const float c = 1.0f + 0x1p-23f, s = 0x1p-93f;
  for (const int count : {1, 4, 6})
    for (int at = 0; at < count; ++at) {
      float p[6] = {1, 1, 1, 1, 1, 1}, q[6] = {1, 1, 1, 1, 1, 1};
      p[at] = 0x1p-127f;
      q[at] = -0x1p-92f;
      EXPECT_EQ(mismatches(p, q, count, c, s), 0) << count << " pairs, subnormal at " << at;
      turn_pairs(p, q, count, c, s);
      EXPECT_EQ(bits(p[at]), 0x00400001u) << count << " pairs, subnormal at " << at;
    }
}

// The gate that turn_pairs() and the solver's eigen() share: the AVX2 turns
// run in the run's mode where the machine has them, and never while
// underflow is masked, whatever the machine.
TEST_F(Turn, AVX2TurnsOnlyWhileUnderflowTraps) {
  EXPECT_EQ(turn_avx2_usable(), has_turn_avx2());
  std::uint16_t cw = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<std::uint16_t>(cw | fp_underflow);
  asm volatile("fldcw %0" : : "m"(cw));
  EXPECT_FALSE(turn_avx2_usable());
  fpquiet();
  EXPECT_FALSE(turn_avx2_usable());
}

// Turns count pairs whose pair number `at` gives (p, q); the others are
// harmless. The process dies of SIGFPE if the turn traps, and exits with 0
// otherwise.
void turn_and_exit(int count, int at, float p0, float q0, float c, float s) {
  std::signal(SIGFPE, SIG_DFL);  // not a sanitizer's own handler
  fpsetup();
  const sse_traps traps;
  float p[8] = {1, 1, 1, 1, 1, 1, 1, 1}, q[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  p[at] = p0;
  q[at] = q0;
  turn_pairs(p, q, count, c, s);
  settle();
  std::exit(0);
}

// Every way out of the 32-bit range traps, in a full group of four, in the
// last group that overlaps it, and in a run too short for a group: overflow,
// a tiny result that is exact, a tiny one that rounds, one so tiny it rounds
// to zero. A result just below the smallest normal value that rounds up to it
// does not trap, in either unit.
TEST_F(Turn, ResultsOutOfRangeTrapWhereverTheyFall) {
  const float h = 0.70710677f;
  struct {
    const char* what;
    float p, q, c, s;
  } const traps[] = {
      {"overflow", 3e38f, -3e38f, h, h},
      {"exact tiny", 0x1p-100f, 0.0f, 0x1p-30f, 0.0f},
      {"inexact tiny", 0x1.555556p-100f, 0.0f, 0x1.555556p-30f, 0.0f},
      {"tiny to zero", 0x1p-100f, 0.0f, 0x1p-60f, 0.0f},
  };
  const struct {
    int count, at;
  } places[] = {{6, 1}, {6, 5}, {3, 1}};
  for (const auto& t : traps)
    for (const auto& w : places) {
      SCOPED_TRACE(std::string(t.what) + ", pair " + std::to_string(w.at) + " of " + std::to_string(w.count));
      EXPECT_EXIT(turn_and_exit(w.count, w.at, t.p, t.q, t.c, t.s), ::testing::KilledBySignal(SIGFPE), "");
    }
  // (1 - 2^-15)(1 + 2^-15) 2^-126 = (1 - 2^-30) 2^-126 is tiny before
  // rounding but 2^-126 after it.
  for (const auto& w : places)
    EXPECT_EXIT(turn_and_exit(w.count, w.at, 0x1.fffcp-1f, 0.0f, 0x1.0002p-126f, 0.0f),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orbset
