// The SSE product against the x87 product it stands in for, bit for bit over
// millions of operands, and its traps; the signalling comparisons; the scope
// of the run's mode.
#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>

#include "common/fpenv.hpp"
#include "fp_test.hpp"

namespace orbset {
namespace {

using Fpenv = fp_test;

TEST_F(Fpenv, MulHasTheBitsOfTheExtendedProduct) {
  std::mt19937_64 gen(20261215);
  // Operands whose products stay in the normal range: full 24-bit
  // significands, and short ones (13 bits) whose products often end exactly
  // half way between two 32-bit values, where ties to even decides; zeros of
  // both signs now and then.
  auto operand = [&]() -> float {
    const auto r = gen();
    if (r % 64 == 0) return (r >> 6) % 2 ? -0.0f : 0.0f;
    std::uint32_t frac = static_cast<std::uint32_t>(r >> 20) & 0x7FFFFFu;
    if (r % 3 == 0) frac &= 0x7FF800u;  // 13 significant bits
    const auto ex = static_cast<std::uint32_t>(127 - 60 + (r >> 50) % 120);
    return std::bit_cast<float>((static_cast<std::uint32_t>(r >> 63) << 31) | (ex << 23) | frac);
  };
  long bad = 0;
  const long count = 10'000'000;
  for (long k = 0; k < count; ++k) {
    const float a = operand(), b = operand();
    bad += bits(mul(a, b)) != bits(st(ext{a} * b));
  }
  EXPECT_EQ(bad, 0) << "of " << count << " products";
}

void product_and_exit(float a, float b) {
  std::signal(SIGFPE, SIG_DFL);  // not a sanitizer's own handler
  fpsetup();
  const sse_traps traps;
  volatile float p = mul(a, b);
  (void)p;
  std::exit(0);
}

// Under sse_traps a product out of range traps as the x87 store would: a
// tiny one, exact or not, and an overflow; one that rounds up to the
// smallest normal value does not.
TEST_F(Fpenv, MulTrapsOutOfRangeUnderSseTraps) {
  EXPECT_EXIT(product_and_exit(0x1p-70f, 0x1p-70f), ::testing::KilledBySignal(SIGFPE), "");
  EXPECT_EXIT(product_and_exit(0x1.8p-64f, 0x1.555556p-64f), ::testing::KilledBySignal(SIGFPE), "");
  EXPECT_EXIT(product_and_exit(0x1p70f, 0x1p70f), ::testing::KilledBySignal(SIGFPE), "");
  // (1 - 2^-15)(1 + 2^-15) 2^-126 = (1 - 2^-30) 2^-126 is tiny before
  // rounding and 2^-126 after it.
  EXPECT_EXIT(product_and_exit(0x1.fffcp-64f, 0x1.0002p-63f), ::testing::ExitedWithCode(0), "");
}

// less is a < b and less_equal a <= b, both false for unordered operands.
// Like every relational test of the run they raise invalid for a NaN
// operand, and denormal for a subnormal one; nothing otherwise.
TEST_F(Fpenv, LessAndLessEqualAreSignallingComparisons) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float a, b;
    bool less, less_equal;
    unsigned flags;
  } cases[] = {
      {1.0f, 2.0f, true, true, 0},
      {2.0f, 1.0f, false, false, 0},
      {1.0f, 1.0f, false, true, 0},
      {-0.0f, 0.0f, false, true, 0},
      {-inf, -0x1p-126f, true, true, 0},
      {-3.0f, -2.0f, true, true, 0},
      {0x1p-149f, 0.0f, false, false, fp_denormal},
      {nan, 1.0f, false, false, fp_invalid},
      {1.0f, nan, false, false, fp_invalid},
      {nan, nan, false, false, fp_invalid},
  };
  for (const auto& c : cases) {
    fpsetup();  // flags clear
    EXPECT_EQ(less(c.a, c.b), c.less) << c.a << " < " << c.b;
    EXPECT_EQ(fpflags(), c.flags) << c.a << " < " << c.b;
    fpsetup();
    EXPECT_EQ(less_equal(c.a, c.b), c.less_equal) << c.a << " <= " << c.b;
    EXPECT_EQ(fpflags(), c.flags) << c.a << " <= " << c.b;
  }
}

#if !ORBSET_PORTABLE  // the x87 and SSE control words themselves
struct fpstate {
  std::uint16_t cw, sw;
  std::uint32_t mxcsr;
};

fpstate fpstate_now() {
  fpstate f{};
  asm volatile("fnstcw %0\n\tfnstsw %1\n\tstmxcsr %2" : "=m"(f.cw), "=m"(f.sw), "=m"(f.mxcsr));
  return f;
}

// Inside an fpscope the thread computes in the run's mode, with no flag of
// the caller's; afterwards the caller's control words and sticky flags are
// back, and nothing the run raised meanwhile is left over.
TEST_F(Fpenv, FpscopeRunsInTheRunsModeAndRestoresTheCallers) {
  fpsetup();
  const fpstate run = fpstate_now();

  // The caller's own mode: 24-bit precision, rounding toward zero, all
  // masked in both units, and SSE toward zero with its overflow flag set.
  const std::uint16_t caller_cw = 0x0C7F;
  const std::uint32_t caller_mxcsr = 0x7F80 | fp_overflow;
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(caller_cw), "m"(caller_mxcsr));
  (void)st(1.0E300L);  // raises overflow and inexact in the x87 unit, masked
  const fpstate caller = fpstate_now();
  ASSERT_EQ(caller.sw & 0x3Fu, fp_overflow | fp_inexact);

  {
    const fpscope scope;
    const fpstate inside = fpstate_now();
    EXPECT_EQ(inside.cw, run.cw);
    EXPECT_EQ(inside.mxcsr, run.mxcsr);
    EXPECT_EQ(fpflags(), 0u);
    // Flags of the run's own, in both units.
    EXPECT_FALSE(less(std::numeric_limits<float>::quiet_NaN(), 1.0f));
    (void)st(1.0L + 0x1p-40L);
    EXPECT_EQ(fpflags(), fp_invalid | fp_inexact);
  }

  const fpstate after = fpstate_now();
  EXPECT_EQ(after.cw, caller_cw);
  EXPECT_EQ(after.mxcsr, caller_mxcsr);
  EXPECT_EQ(after.sw & 0x3Fu, caller.sw & 0x3Fu);
}

#endif

}  // namespace
}  // namespace orbset
