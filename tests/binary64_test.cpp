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
#include "kernels/eigen.hpp"

namespace orbset {
namespace {

int pos(int i, int j) { return i + (j * j - j) / 2; }  // i <= j

enum class shape { molecule, dense, coarse, wide, odd };

// molecule: chains closed into rings now and then, bonds 1 or near it,
// Coulomb terms mostly 0, as in the decks (x = 0 and y = -+1 abound).
// dense: every element from -2 to 2, 40 % of the off-diagonal ones zero.
// coarse: multiples of 1/4, where exact results and ties abound. wide:
// magnitudes from 2^-60 to 2^60, where results leave the float range.
// odd: a molecule with one element a subnormal, an infinity or a NaN.
void fill(vec400& a, int n, shape kind, std::mt19937& gen) {
  std::uniform_real_distribution<float> u(-2.0f, 2.0f), bond(0.8f, 1.2f), het(0.4f, 2.0f);
  std::uniform_int_distribution<int> quarter(-8, 8), pick(0, 9), expo(-60, 60);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      float v = 0.0f;
      switch (kind) {
        case shape::molecule:
        case shape::odd:
          if (i == j) v = pick(gen) < 2 ? het(gen) : 0.0f;
          else if (j == i + 1 || (j == i + 5 && pick(gen) < 3)) v = pick(gen) < 7 ? 1.0f : bond(gen);
          break;
        case shape::dense:
          v = (i != j && pick(gen) < 4) ? 0.0f : u(gen);
          break;
        case shape::coarse:
          v = static_cast<float>(quarter(gen)) / 4.0f;
          break;
        case shape::wide:
          v = pick(gen) < 3 ? 0.0f : std::ldexp(u(gen), expo(gen));
          break;
      }
      a(pos(i, j)) = v;
    }
  if (kind == shape::odd && n > 1) {
    const float odd[] = {0x1p-140f, -0x1p-149f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), 0x1.8p-127f};
    std::uniform_int_distribution<int> at(1, n);
    int i = at(gen), j = at(gen);
    if (i > j) std::swap(i, j);
    a(pos(i, j)) = odd[pick(gen) % 5];
  }
}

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

bool same(const float* x, const float* y, int count) {
  for (int k = 0; k < count; ++k)
    if (bits(x[k]) != bits(y[k])) return false;
  return true;
}

// Solves in the run's mode and exits with 0, or dies of SIGFPE if a store
// traps.
void solve_and_exit(eigen_fn form, vec400 a, int n) {
  std::signal(SIGFPE, SIG_DFL);
  fpsetup();
  vec400 r;
  form(a, r, n, 0, nullptr);
  std::exit(0);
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
