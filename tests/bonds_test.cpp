// The bond orders worked out in double precision against the plain
// extended-precision form, bit for bit: whole matrices by the ten thousand,
// the sums that land on a midpoint between two floats, where a plain double
// computation would round differently, the traps of sums out of range and
// the flags a matrix raises.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "run/engine/analysis/bonds.hpp"

namespace orbset {
namespace {

using Bonds = fp_test;

// One element by a plain double computation: each step one FMA and one
// conversion, nothing else. It differs from the extended form exactly where
// a sum lands on a midpoint by rounding, which is what the cases below must
// reach.
float double_only(const mat20& c, int i, int j, int nd, bool single) {
  float pij = 0.0f;
  for (int k = 1; k <= nd + (single ? 1 : 0); ++k) {
    const double a = (k <= nd ? 2.0 : 1.0) * c(k, i);
    pij = static_cast<float>(std::fma(a, double{c(k, j)}, double{pij}));
  }
  return pij;
}

constexpr unsigned listed = fp_invalid | fp_denormal | fp_divzero | fp_overflow | fp_underflow;

// Both forms on the same coefficients into copies of p, each from the
// environment env with its flags clear: the number of the 400 elements whose
// bits differ afterwards (so that an element written outside the n x n
// corner counts as well), plus one if the flags the run ends with tell of
// different exceptions. The elements of the double path are left in p.
int mismatches(const mat20& c, mat20& p, int n, int nd, bool single, void (*env)() = fpsetup) {
  mat20 p2 = p;
  env();
  bond_orders(c, p, n, nd, single);
  const unsigned f1 = fpflags() & listed;
  env();
  bond_orders_ext(c, p2, n, nd, single);
  const unsigned f2 = fpflags() & listed;
  int bad = f1 != f2;
  for (std::size_t k = 0; k < p.v.size(); ++k) bad += bits(p.v[k]) != bits(p2.v[k]);
  return bad;
}

// Whole matrices of every order and occupation: orbitals as the solver
// leaves them (normalised rows), coefficients with 12 significant bits
// (exact products whose sums often need 25 bits: midpoints that are the
// exact sum), and full significands over a wide range of exponents; a
// quarter of them with two centres whose element is made to land on a
// midpoint by rounding. Outside the rows and columns in use, c and p hold
// stale values, signalling NaNs and subnormals among them, which must be
// neither read nor written. Orders run from -1 to 20, counts of doubly
// occupied orbitals from -2 to the order.
TEST_F(Bonds, MatchesThePlainFormOnMillionsOfTerms) {
  std::mt19937_64 gen(20261216);
  std::normal_distribution<double> normal;
  auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(gen() % static_cast<std::uint64_t>(hi - lo + 1)); };
  auto stale = [&]() -> float {
    switch (gen() % 4) {
      case 0: return std::bit_cast<float>(0x7F800001u);  // signalling NaN
      case 1: return 0x1p-140f;                         // subnormal
      default: return static_cast<float>(normal(gen));
    }
  };
  // Step pairs (x1, y1), (x2, y2) of centres i and j: 2 x1 y1 puts a float on
  // the sum, 2 x2 y2 then takes it to 2^-60 beside a midpoint (the cases of
  // MidpointsReachedByRounding).
  const float craft[][4] = {
      {0.5f, 0x1.000002p0f, 0x1.00004p0f, 0x1.ffff8p-26f},
      {0.5f, 1.0f, 0x1.b11b1p-1f, 0x1.2ea2p-25f},
  };

  long terms = 0, matrices = 0, bad = 0, hard = 0;
  mat20 c, p;
  while (terms < 40'000'000) {
    // Now and then an order below 1 or a negative count of doubly occupied
    // orbitals, as a deck's order card may give: nothing to work out.
    const int n = uniform(-1, nmax);
    const int nd = uniform(-2, n < 0 ? 0 : n);
    const bool single = nd >= 0 && nd < n && gen() % 2 == 0;
    const int m = nd + (single ? 1 : 0);
    if (matrices % 16 == 0) {
      for (auto& v : c.v) v = stale();
      for (auto& v : p.v) v = stale();
    }
    const int shape = static_cast<int>(gen() % 3);
    for (int k = 1; k <= m; ++k) {
      double row[nmax], norm = 0;
      for (int j = 1; j <= n; ++j) {
        row[j - 1] = normal(gen);
        norm += row[j - 1] * row[j - 1];
      }
      for (int j = 1; j <= n; ++j) {
        const auto r = gen();
        float v = 0.0f;
        switch (shape) {
          case 0:
            v = static_cast<float>(row[j - 1] / std::sqrt(norm));
            break;
          case 1:
            v = r % 10 == 0 ? 0.0f : std::ldexp(static_cast<float>((r >> 8) % 4096), -static_cast<int>((r >> 20) % 20));
            break;
          default:
            v = r % 20 == 0 ? 0.0f
                            : std::bit_cast<float>(static_cast<std::uint32_t>(127 - 20 + (r >> 40) % 41) << 23 |
                                                   (static_cast<std::uint32_t>(r >> 8) & 0x7FFFFFu));
        }
        c(k, j) = (r >> 63) ? -v : v;
      }
    }
    int i0 = 0, j0 = 0;
    if (m >= 2 && n >= 2 && gen() % 4 == 0) {
      i0 = uniform(1, n);
      j0 = uniform(1, n - 1);
      if (j0 >= i0) ++j0;
      const int k1 = uniform(1, m - 1), k2 = uniform(k1 + 1, m);
      const auto& f = craft[gen() % 2];
      const int si = uniform(-20, 20), sj = uniform(-20, 20);
      const float sign = gen() % 2 ? -1.0f : 1.0f;
      for (int k = 1; k <= m; ++k) c(k, i0) = c(k, j0) = 0.0f;
      c(k1, i0) = std::ldexp(f[0], si);
      c(k1, j0) = sign * std::ldexp(f[1], sj);
      c(k2, i0) = std::ldexp(f[2], si);
      // The singly occupied orbital counts once: its y is doubled.
      c(k2, j0) = sign * std::ldexp(k2 > nd ? 2 * f[3] : f[3], sj);
    }
    bad += mismatches(c, p, n, nd, single);
    if (i0 > 0) hard += bits(double_only(c, i0, j0, nd, single)) != bits(p(i0, j0));
    if (n > 0 && m > 0) terms += static_cast<long>(n) * (n + 1) / 2 * m;
    ++matrices;
  }
  EXPECT_EQ(bad, 0) << "elements or flags differ, in " << matrices << " matrices of " << terms << " terms";
  // The crafted elements are ones that a plain double computation gets wrong.
  EXPECT_GT(hard, matrices / 10);
}

// Each case is two steps on centres (i, j) = (1, 2) of two orbitals, with
// the bits of the element worked out by hand and those a plain double
// computation gives. The sum after the first step is a float s; the second
// step's term t = 2 x y (x y for the singly occupied orbital) is exact in
// the extended format, and so is s + t, which rounds to 24 bits once.
struct midpoint_case {
  const char* what;
  float x1, y1, x2, y2;
  bool single;  // the second step is the singly occupied orbital
  std::uint32_t want, double_only;
};

const midpoint_case midpoint_cases[] = {
    // s = 1 + 2^-23; t = 2 (1 + 2^-18)(1 - 2^-18) 2^-25 = 2^-24 - 2^-60. The
    // sum lies 2^-60 below the midpoint 1 + 3 2^-24 and rounds down; its
    // double value is the midpoint itself, which rounds to even, upwards.
    {"just below a midpoint", 0.5f, 0x1.000002p0f, 0x1.00004p0f, 0x1.ffff8p-26f, false, 0x3F800001u, 0x3F800002u},
    // s = 1; t = 2 (1774001 2^-21)(38737 2^-40) = (2^36 + 1) 2^-60 =
    // 2^-24 + 2^-60, 2^-60 above the midpoint 1 + 2^-24: up, where the double
    // midpoint rounds to even, downwards.
    {"just above a midpoint", 0.5f, 1.0f, 0x1.b11b1p-1f, 0x1.2ea2p-25f, false, 0x3F800001u, 0x3F800000u},
    // The first case with the second step as the singly occupied orbital.
    {"singly occupied", 0.5f, 0x1.000002p0f, 0x1.00004p0f, 0x1.ffff8p-25f, true, 0x3F800001u, 0x3F800002u},
    // The first case with j's coefficients negated: all mirrored.
    {"negative", 0.5f, -0x1.000002p0f, 0x1.00004p0f, -0x1.ffff8p-26f, false, 0xBF800001u, 0xBF800002u},
    // The second case with i's coefficients times 2^20 and j's times 2^-30:
    // the element times 2^-10.
    {"scaled", 0x1p19f, 0x1p-30f, 0x1.b11b1p19f, 0x1.2ea2p-55f, false, 0x3A800001u, 0x3A800000u},
    // s = 1 + 2^-23; t = 2 (1/2) 2^-24 = 2^-24 exactly: the sum is the
    // midpoint and both ways round it to even.
    {"exactly on a midpoint", 0.5f, 0x1.000002p0f, 0.5f, 0x1p-24f, false, 0x3F800002u, 0x3F800002u},
};

// The cases with their two centres at every pair of places in blocks of
// order 2, 9 and 20, so that the element falls in every position of the
// groups worked on together, beside centres with ordinary coefficients and,
// where nd = 3, a third orbital that adds zeros to the element.
TEST_F(Bonds, MidpointsReachedByRounding) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<float> any(-0.6f, 0.6f);
  for (const auto& t : midpoint_cases) {
    SCOPED_TRACE(t.what);
    const int nd = t.single ? 1 : 3;
    {
      mat20 c;
      c(1, 1) = t.x1;
      c(1, 2) = t.y1;
      c(2, 1) = t.x2;
      c(2, 2) = t.y2;
      c(3, 1) = c(3, 2) = 0.0f;
      EXPECT_EQ(bits(double_only(c, 2, 1, nd, t.single)), t.double_only);
    }
    for (const int n : {2, 9, 20})
      for (int i0 = 1; i0 <= n; ++i0)
        for (int j0 = 1; j0 <= n; ++j0) {
          if (i0 == j0) continue;
          mat20 c, p;
          for (int k = 1; k <= 3; ++k)
            for (int j = 1; j <= n; ++j) c(k, j) = any(gen);
          c(1, i0) = t.x1;
          c(1, j0) = t.y1;
          c(2, i0) = t.x2;
          c(2, j0) = t.y2;
          c(3, i0) = c(3, j0) = 0.0f;
          ASSERT_EQ(mismatches(c, p, n, nd, t.single), 0) << "order " << n << ", centres " << i0 << " and " << j0;
          ASSERT_EQ(bits(p(i0, j0)), t.want) << "order " << n << ", centres " << i0 << " and " << j0;
          ASSERT_EQ(bits(p(j0, i0)), t.want) << "order " << n << ", centres " << i0 << " and " << j0;
        }
  }
}

// Without the underflow trap (as tools run), a sum below the normal range is
// stored as a subnormal, whose spacing is coarser than 24 bits. s = 2^-126;
// t = -2 (1774001 2^-94)(38737 2^-93) = -(2^-150 + 2^-186). The sum lies
// 2^-186 below 2^-126 - 2^-150, the midpoint between the subnormal
// 2^-126 - 2^-149 and 2^-126, and rounds down to the subnormal; its double
// value is that midpoint, which rounds to even, up to 2^-126.
TEST_F(Bonds, SubnormalSumsWithoutTrapsKeepTheExtendedBits) {
  fpquiet();
  mat20 c, p;
  c(1, 1) = 0x1p-63f;
  c(1, 2) = 0x1p-64f;
  c(2, 1) = -0x1.b11b1p-74f;
  c(2, 2) = 0x1.2ea2p-78f;
  EXPECT_EQ(bits(double_only(c, 1, 2, 2, false)), 0x00800000u);
  EXPECT_EQ(mismatches(c, p, 2, 2, false, fpquiet), 0);
  EXPECT_EQ(bits(p(2, 1)), 0x007FFFFFu);
}

// Order 12 with centres i0 and j0: orbital 1 has 1 at i0, orbital 2 has 1 at
// j0 (their populations stay 2, their bond gets zeros), orbitals 3 and 4
// carry (x3, y3) and (x4, y4); the other centres have zeros. Only the bond
// order of i0 and j0 can leave the normal range. The process dies of SIGFPE
// if bond_orders traps; it exits with 0 if it does not and the element has
// the bits want, with 1 otherwise.
struct range_case {
  const char* what;
  float x3, y3, x4, y4;
  bool traps;
  std::uint32_t want;
};

void bonds_and_exit(const range_case& t, int i0, int j0) {
  std::signal(SIGFPE, SIG_DFL);  // not a sanitizer's own handler
  fpsetup();
  mat20 c, p;
  c(1, i0) = 1.0f;
  c(2, j0) = 1.0f;
  c(3, i0) = t.x3;
  c(3, j0) = t.y3;
  c(4, i0) = t.x4;
  c(4, j0) = t.y4;
  bond_orders(c, p, 12, 4, false);
  std::exit(bits(p(i0, j0)) == t.want && bits(p(j0, i0)) == t.want ? 0 : 1);
}

// Every way out of the 32-bit range traps: overflow, a tiny sum that is
// exact, one that is rounded, one so tiny it rounds to zero, and one whose
// double value is the midpoint 2^-126 - 2^-151 that rounds up to the normal
// 2^-126 while the sum lies 2^-187 below it and is tiny. Sums that round up
// to 2^-126 do not trap: that midpoint exactly, a sum 2^-187 above it, and
// (1 - 2^-30) 2^-126.
TEST_F(Bonds, SumsOutOfRangeTrapWhereverTheyFall) {
  const range_case cases[] = {
      {"overflow", 0x1p64f, 0x1p64f, 0.0f, 0.0f, true, 0},
      {"exact tiny", 0x1p-64f, 0x1p-64f, 0.0f, 0.0f, true, 0},
      {"inexact tiny", 0x1.000002p-64f, 0x1.000002p-64f, 0.0f, 0.0f, true, 0},
      {"tiny to zero", 0x1p-80f, 0x1p-81f, 0.0f, 0.0f, true, 0},
      // 2^-126 - (2^36 + 1) 2^-187
      {"below the midpoint", 0x1p-63f, 0x1p-64f, -0x1.b11b1p-74f, 0x1.2ea2p-79f, true, 0},
      // 2^-126 - 2^-151
      {"on the midpoint", 0x1p-63f, 0x1p-64f, -0x1p-75f, 0x1p-77f, false, 0x00800000u},
      // 2^-126 - (2^36 - 1) 2^-187
      {"above the midpoint", 0x1p-63f, 0x1p-64f, -0x1.00004p-76f, 0x1.ffff8p-77f, false, 0x00800000u},
      // 2 (1 - 2^-15) 2^-64 (1 + 2^-15) 2^-63
      {"rounds up to normal", 0x1.fffcp-65f, 0x1.0002p-63f, 0.0f, 0.0f, false, 0x00800000u},
  };
  const struct {
    int i0, j0;
  } places[] = {{2, 1}, {5, 8}, {12, 3}, {11, 12}, {7, 6}};
  for (const auto& t : cases)
    for (const auto& w : places) {
      SCOPED_TRACE(std::string(t.what) + ", centres " + std::to_string(w.i0) + " and " + std::to_string(w.j0));
      if (t.traps)
        EXPECT_EXIT(bonds_and_exit(t, w.i0, w.j0), ::testing::KilledBySignal(SIGFPE), "");
      else
        EXPECT_EXIT(bonds_and_exit(t, w.i0, w.j0), ::testing::ExitedWithCode(0), "");
    }
}

// The flags a matrix raises are those of the plain form: the denormal flag
// for a subnormal coefficient, the invalid flag for infinity times zero,
// none for quiet NaNs. Coefficients that are not finite take the plain form,
// whose choice between two NaNs the double path would not make.
TEST_F(Bonds, FlagsAndNonFiniteCoefficientsAsThePlainForm) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan1 = std::bit_cast<float>(0x7FC00100u), nan2 = std::bit_cast<float>(0xFFC00001u);
  const struct {
    const char* what;
    float c11, c12, c21, c22;
    unsigned want;
  } cases[] = {
      {"ordinary", 0.5f, 0.5f, 0.5f, -0.5f, 0},
      // 0.5 + 2 2^-133 0.5 is 0.5, inexact but in range
      {"subnormal coefficient", 0.5f, 0.5f, 0x1p-133f, 0.5f, fp_denormal},
      {"infinity", inf, 0.0f, 0.0f, 0.5f, fp_invalid},
      {"two NaNs", nan1, 1.0f, 1.0f, nan2, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    mat20 c, p1, p2;
    c(1, 1) = t.c11;
    c(1, 2) = t.c12;
    c(2, 1) = t.c21;
    c(2, 2) = t.c22;
    fpsetup();
    bond_orders(c, p1, 2, 2, false);
    EXPECT_EQ(fpflags() & listed, t.want);
    fpsetup();
    bond_orders_ext(c, p2, 2, 2, false);
    EXPECT_EQ(fpflags() & listed, t.want);
    for (std::size_t k = 0; k < p1.v.size(); ++k) EXPECT_EQ(bits(p1.v[k]), bits(p2.v[k])) << k;
  }
}

}  // namespace
}  // namespace orbset
