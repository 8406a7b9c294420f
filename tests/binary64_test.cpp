// The portable solver (eigen_binary64: the angle, the pivots and the turns
// in double precision where that settles the extended bits) against the
// plain one (eigen_plain, every formula in the software extended format):
// the same bits in the eigenvalue triangle and the vectors, the same work,
// the same flags, in the run's mode and with everything masked (where tiny
// results are stored as subnormals and fed back), and traps on the same
// matrices.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "kernels/angle.hpp"
#include "kernels/eigen.hpp"
#include "kernels/eigen_binary64.hpp"
#include "test_matrices.hpp"

namespace orbset {
namespace {

using test::fill;
using test::pos;
using test::shape;

struct outcome {
  vec400 a, r;
  eigen_counts counts;
  unsigned flags = 0;
};

// One call with every exception masked, from clear flags.
outcome solve(eigen_fn form, const vec400& a, int n) {
  fpquiet();
  outcome o;
  o.a = a;
  o.r.v.fill(7.0f);
  form(o.a, o.r, n, 0, &o.counts);
  o.flags = fpflags();
  fpquiet();
  return o;
}

bool same(const float* x, const float* y, int count) { return test::same_bits(x, y, count); }

// Solves in the run's mode and exits with 0, or dies of SIGFPE if a store
// traps.
void solve_and_exit(eigen_fn form, vec400 a, int n) {
  std::signal(SIGFPE, SIG_DFL);
  fpsetup();
  vec400 r;
  form(a, r, n, 0, nullptr);
  std::exit(0);
}

// The turns four at a time against one at a time: the same answer for every
// run and, where it is yes, the same bits. Pairs drawn to reach what the
// tests look at: zeros, subnormal operands, NaNs and infinities, results
// beyond the float range or tiny, and exact results on a midpoint (short
// significands).
TEST(Binary64, TurnsFourAtATimeGiveTheBitsOfOneAtATime) {
  std::mt19937_64 gen(2217);
  auto operand = [&]() {
    const std::uint64_t r = gen();
    const auto pick = r % 64;
    const std::uint32_t sign = static_cast<std::uint32_t>(r >> 63) << 31;
    if (pick == 0) return std::bit_cast<float>(sign | static_cast<std::uint32_t>(r >> 20) % 0x800000u);
    if (pick == 1) return std::bit_cast<float>(sign | 0x7F800000u | static_cast<std::uint32_t>(r >> 40) % 2);
    if (pick < 6) return std::bit_cast<float>(sign);
    std::uint32_t frac = static_cast<std::uint32_t>(r >> 8) & 0x7FFFFFu;
    if (pick < 24) frac &= 0x7F0000u;
    const int ex = pick < 28 ? 1 + static_cast<int>((r >> 33) % 8) : pick < 32 ? 246 + static_cast<int>((r >> 33) % 8)
                                                                              : 96 + static_cast<int>((r >> 33) % 48);
    return std::bit_cast<float>(sign | (static_cast<std::uint32_t>(ex) << 23) | frac);
  };
  long fine = 0, bad = 0;
  for (int trial = 0; trial < 400'000; ++trial) {
    const int count = 4 * (1 + trial % 3);
    float p[12], q[12], x1[12], y1[12], x4[12], y4[12];
    for (int k = 0; k < count; ++k) {
      p[k] = operand();
      q[k] = operand();
    }
    const double c = trial % 2 ? 0x1.6a09e6p-1 : std::fabs(static_cast<double>(operand()));
    const double s = trial % 3 ? 0x1.6a09e6p-1 : static_cast<double>(operand());
    const bool one = binary64::turn_run(p, q, x1, y1, count, c, s);
    const bool four = binary64::turn_run4(p, q, x4, y4, count, c, s);
    fine += one;
    if ((one != four || (one && !(same(x1, x4, count) && same(y1, y4, count)))) && bad++ < 5)
      ADD_FAILURE() << "trial " << trial << ": one at a time " << one << ", four " << four;
  }
  EXPECT_EQ(bad, 0);
  EXPECT_GT(fine, 10'000);
  EXPECT_LT(fine, 390'000);
}

// The whole angle against the extended formulas, with everything masked
// (tiny results stored as subnormals and fed on down the chain): pivots as
// in the decks (all == amm and y = -+1 common), of every magnitude, and with
// a(l, m) far below x, where y and sin fall below the normal range.
TEST(Binary64, AngleGivesTheExtendedFormulasBitsAndFlags) {
  std::mt19937_64 gen(2218);
  auto wide = [&](int spread) {
    const auto r = gen();
    const auto ex = static_cast<std::uint32_t>(127 - spread / 2 + static_cast<int>((r >> 50) % static_cast<unsigned>(spread)));
    return std::bit_cast<float>((static_cast<std::uint32_t>(r >> 63) << 31) | (ex << 23) |
                                (static_cast<std::uint32_t>(r >> 20) & 0x7FFFFFu));
  };
  auto deck = [&]() {
    const auto r = gen() % 10;
    return r < 6 ? 0.0f : r < 8 ? 1.0f : static_cast<float>(static_cast<int>(gen() % 4001) - 2000) / 1000.0f;
  };
  long bad = 0;
  for (int i = 0; i < 600'000; ++i) {
    vec400 a;
    switch (i % 3) {
      case 0:
        a(1) = deck();
        a(3) = gen() % 2 ? a(1) : deck();
        a(2) = gen() % 2 ? 1.0f : deck();
        if (a(2) == 0.0f) a(2) = 0.5f;
        break;
      case 1:
        a(1) = wide(60), a(2) = wide(60), a(3) = wide(60);
        break;
      default:
        a(1) = wide(20), a(3) = -wide(20);
        a(2) = std::ldexp(wide(20), -100 - static_cast<int>(gen() % 50));
        break;
    }
    angle fast{}, plain{};
    fpquiet();
    angle_binary64(fast, a, 1, 2);
    const unsigned fast_flags = fpflags();
    fpquiet();
    angle_ext(plain, a, 1, 2);
    const unsigned plain_flags = fpflags();
    const bool same_bits = bits(fast.sinx) == bits(plain.sinx) && bits(fast.cosx) == bits(plain.cosx) &&
                           bits(fast.sinx2) == bits(plain.sinx2) && bits(fast.cosx2) == bits(plain.cosx2) &&
                           bits(fast.sincs) == bits(plain.sincs);
    if ((!same_bits || fast_flags != plain_flags) && bad++ < 5)
      ADD_FAILURE() << std::hexfloat << "all " << a(1) << " amm " << a(3) << " alm " << a(2);
  }
  fpquiet();
  EXPECT_EQ(bad, 0);
}

TEST(Binary64, PortableSolverGivesThePlainFormsBitsFlagsAndWork) {
  std::mt19937 gen(2216);
  long traps = 0;
  for (const shape kind : {shape::molecule, shape::dense, shape::coarse, shape::wide, shape::odd})
    for (int n = 1; n <= 20; ++n)
      for (int trial = 0; trial < 60; ++trial) {
        vec400 a;
        fill(a, n, kind, gen);
        // A matrix that never settles (an infinity or a NaN coupled to the
        // rest) would keep both solvers busy for ever.
        if (endless(a, n)) continue;
        const std::string where = "shape " + std::to_string(static_cast<int>(kind)) + " n " +
                                  std::to_string(n) + " trial " + std::to_string(trial);
        const outcome fast = solve(eigen_binary64, a, n), plain = solve(eigen_plain, a, n);
        ASSERT_TRUE(same(fast.a.v.data(), plain.a.v.data(), n * (n + 1) / 2)) << "eigenvalues, " << where;
        ASSERT_TRUE(same(fast.r.v.data(), plain.r.v.data(), n * n)) << "vectors, " << where;
        ASSERT_EQ(fast.counts.rotations, plain.counts.rotations) << where;
        ASSERT_EQ(fast.counts.sweeps, plain.counts.sweeps) << where;
        ASSERT_EQ(fast.flags, plain.flags) << where;
        // Where the plain form would trap in the run's mode, so must the
        // portable one, and only there (a few of them, in child processes).
        if (kind == shape::wide && (plain.flags & (fp_overflow | fp_underflow)) && traps < 6) {
          ++traps;
          EXPECT_EXIT(solve_and_exit(eigen_binary64, a, n), ::testing::KilledBySignal(SIGFPE), "") << where;
        } else if (kind == shape::molecule && trial == 0) {
          EXPECT_EXIT(solve_and_exit(eigen_binary64, a, n), ::testing::ExitedWithCode(0), "") << where;
        }
      }
  EXPECT_GT(traps, 0) << "no matrix reached the edges of the float range";
}

}  // namespace
}  // namespace orbset
