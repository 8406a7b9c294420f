// The rotation angle by the quick route (AVX-512) against the extended
// formulas, bit for bit, on millions of pivots: where it is not near a
// midpoint it must convert to the same floats, and where it is, or where a
// result is tiny, it must fall back to the very same formulas. And both forms
// trap on the same results.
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
#include "kernels/angle.hpp"

namespace orbset {
namespace {

using Angle = fp_test;

angle of(angle_fn fn, float all, float amm, float alm) {
  vec400 a;
  a(1) = all;  // (1, 1)
  a(2) = alm;  // (1, 2)
  a(3) = amm;  // (2, 2)
  angle t{};
  fn(t, a, 1, 2);
  settle();
  return t;
}

bool same(const angle& p, const angle& q) {
  return bits(p.sinx) == bits(q.sinx) && bits(p.cosx) == bits(q.cosx) &&
         bits(p.sinx2) == bits(q.sinx2) && bits(p.cosx2) == bits(q.cosx2) &&
         bits(p.sincs) == bits(q.sincs);
}

// How far, in units of a float's last place, the exact y lies from the
// nearest midpoint between floats (worked out in extended precision).
double to_midpoint(float all, float amm, float alm) {
  const long double x = static_cast<float>(0.5L * (static_cast<long double>(all) - amm));
  const long double y = alm / std::sqrt(static_cast<long double>(alm) * alm + x * x);
  int e = 0;
  const long double f = std::frexp(std::fabs(y), &e) * 0x1p24L;  // [2^23, 2^24)
  return static_cast<double>(std::fabs(f - std::floor(f) - 0.5L));
}

// Pivots of three kinds: as in the decks (Coulomb terms mostly 0, so that
// all == amm and y = -+1 are common, bonds near 1); of every magnitude over
// a range that keeps y normal; and with a(l, m) far smaller than x, so that
// y and sin are tiny and often below the normal range.
struct pivots {
  std::mt19937_64 gen{20261215};

  float wide(int spread) {
    const auto r = gen();
    const auto frac = static_cast<std::uint32_t>(r >> 20) & 0x7FFFFFu;
    const auto ex = static_cast<std::uint32_t>(127 - spread / 2 + static_cast<int>((r >> 50) % static_cast<unsigned>(spread)));
    return std::bit_cast<float>((static_cast<std::uint32_t>(r >> 63) << 31) | (ex << 23) | frac);
  }
  float deck() {
    const auto r = gen() % 10;
    if (r < 6) return 0.0f;
    if (r < 8) return 1.0f;
    return static_cast<float>(static_cast<int>(gen() % 4001) - 2000) / 1000.0f;
  }
  void next(int kind, float& all, float& amm, float& alm) {
    switch (kind) {
      case 0:
        all = deck();
        amm = gen() % 2 ? all : deck();
        alm = gen() % 2 ? 1.0f : deck();
        if (alm == 0.0f) alm = 0.5f;
        return;
      case 1:
        all = wide(60);
        amm = wide(60);
        alm = wide(60);
        return;
      default:
        all = wide(20);
        amm = -wide(20);
        alm = std::ldexp(wide(20), -100 - static_cast<int>(gen() % 50));
        return;
    }
  }
};

// In quiet mode the tiny results are stored as subnormals rather than
// trapping, so every kind can run to the end and be compared.
TEST(AngleQuiet, QuickRouteGivesTheBitsOfTheExtendedFormulas) {
  if (!has_avx512()) GTEST_SKIP() << "no AVX-512 on this machine";
  fpquiet();
  const sse_traps traps;  // mirrors the masks: nothing traps here either
  pivots p;
  long bad = 0, near = 0, tiny = 0;
  for (int i = 0; i < 3'000'000; ++i) {
    float all, amm, alm;
    p.next(i % 3, all, amm, alm);
    const angle quick = of(angle_avx512, all, amm, alm), plain = of(angle_ext, all, amm, alm);
    if (!same(quick, plain) && ++bad <= 10)
      ADD_FAILURE() << std::hexfloat << "all " << all << " amm " << amm << " alm " << alm;
    near += to_midpoint(all, amm, alm) < 0x1p-14;
    tiny += std::fabs(plain.sinx) < 0x1p-120f;
  }
  EXPECT_EQ(bad, 0);
  // The sample reaches both ways out of the quick route.
  EXPECT_GT(near, 50);
  EXPECT_GT(tiny, 50'000);

  // Subnormal results exactly on a midpoint of their coarser spacing: with
  // x = 6, y = a(l, m) / 6 to far beyond 64 bits, (2k + 1) 2^-150; and y of
  // (2k + 1) 2^-149 makes sin = y / 2 such a midpoint. The extended formulas
  // land on it and round to even; a double value a hair off it would not.
  for (int k = 0; k < 200; ++k) {
    const auto odd = static_cast<float>(2 * k + 1);
    for (const float alm : {3.0f * odd * 0x1p-149f, 3.0f * odd * 0x1p-148f})
      EXPECT_TRUE(same(of(angle_avx512, 6.0f, -6.0f, alm), of(angle_ext, 6.0f, -6.0f, alm)))
          << std::hexfloat << "a(l, m) " << alm;
  }
  fpquiet();
}

// Random pivots put a result within a hair of a midpoint too rarely to test
// the way out of the quick route, so such pivots are searched for: with
// x = 1, a(l, m) runs over the floats of [1, 2) (y from -0.71 to -0.89,
// moving about a third of a unit of the last place per step), and those
// whose exact y or sin lies nearest a midpoint are kept. There the quick
// route must notice it is too close and give the extended formulas' bits.
TEST_F(Angle, ResultsNearestTheMidpointsTakeTheExtendedFormulas) {
  if (!has_avx512()) GTEST_SKIP() << "no AVX-512 on this machine";
  // Distance from the nearest midpoint, in units of the last place of a
  // float, of a value in [0.5, 1).
  auto off = [](long double v) {
    const long double f = std::fabs(v) * 0x1p24L;
    return static_cast<double>(std::fabs(f - std::floor(f) - 0.5L));
  };
  constexpr int keep = 40;
  struct found {
    double off = 1.0;
    float alm = 0.0f;
  };
  found ys[keep], sins[keep];
  auto note = [](found (&best)[keep], double d, float alm) {
    int worst = 0;
    for (int k = 1; k < keep; ++k)
      if (best[k].off > best[worst].off) worst = k;
    if (d < best[worst].off) best[worst] = {d, alm};
  };
  for (std::uint32_t k = 0; k < (1u << 23); ++k) {
    const float alm = std::bit_cast<float>(0x3F800000u | k);
    const long double y = -alm / std::sqrt(static_cast<long double>(alm) * alm + 1.0L);
    note(ys, off(y), alm);
    const auto yf = static_cast<float>(y);
    const auto s = static_cast<float>(std::sqrt(1.0L - static_cast<long double>(yf) * yf));
    note(sins, off(yf / std::sqrt(2.0L * (1.0L + s))), alm);
  }
  for (const auto* best : {ys, sins})
    for (int k = 0; k < keep; ++k) {
      const float alm = best[k].alm;
      EXPECT_LT(best[k].off, 0x1p-14) << "the search found nothing near a midpoint";
      EXPECT_TRUE(same(of(angle_avx512, 2.0f, 0.0f, alm), of(angle_ext, 2.0f, 0.0f, alm)))
          << std::hexfloat << "a(l, m) " << alm << ", " << best[k].off << " from a midpoint";
    }
}

// Computes one angle of the pivots and exits with 0, or dies of SIGFPE if it
// traps, in the run's mode.
void angle_and_exit(angle_fn fn, float all, float amm, float alm) {
  std::signal(SIGFPE, SIG_DFL);  // not a sanitizer's own handler
  fpsetup();
  const sse_traps traps;
  of(fn, all, amm, alm);
  std::exit(0);
}

// Both forms trap where a result of the chain leaves the normal range: x
// (2^-126 / 2 is subnormal), y and sin (a(l, m) tiny beside x), and sin^2;
// and neither traps where every result stays normal.
TEST_F(Angle, BothFormsTrapOnTheSameResults) {
  const struct {
    const char* what;
    float all, amm, alm;
    bool traps;
  } cases[] = {
      {"x subnormal", 0x1.8p-125f, 0x1p-125f, 1.0f, true},
      {"y tiny", 0x1p60f, -0x1p60f, 0x1p-100f, true},
      {"sin squared tiny", 0x1p20f, -0x1p20f, 0x1p-50f, true},
      {"all normal", 2.0f, -1.0f, 0x1p-20f, false},
      {"x zero, y = -1", 0.5f, 0.5f, 1.0f, false},
  };
  angle_fn forms[] = {angle_ext, angle_avx512};
  for (const angle_fn fn : forms) {
    if (fn == angle_avx512 && !has_avx512()) continue;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (fn == angle_ext ? ", extended" : ", quick"));
      if (c.traps)
        EXPECT_EXIT(angle_and_exit(fn, c.all, c.amm, c.alm), ::testing::KilledBySignal(SIGFPE), "");
      else
        EXPECT_EXIT(angle_and_exit(fn, c.all, c.amm, c.alm), ::testing::ExitedWithCode(0), "");
    }
  }
}

}  // namespace
}  // namespace orbset
