// The software extended arithmetic against the x87 unit (and SSE, for the
// products and comparisons that stand for SSE instructions), bit for bit:
// every formula shape the run evaluates, on random operands drawn to reach
// ties, subnormals and the edges of overflow and underflow, compared for the
// result's bits and the sticky flags with every exception masked, and for
// the trap (its code) or else the bits with the run's traps on. Built only
// where both forms can run: the portable build on x86-64.
//
// ORBSET_LONG_TESTS (a CMake option, off by default) runs fifty times as
// many operands.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <utility>

#include "common/fpenv.hpp"
#include "run/program/signal_end.hpp"

namespace orbset {
namespace {

#if ORBSET_LONG_TESTS
constexpr long rounds = 50;
#else
constexpr long rounds = 1;
#endif

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The hardware side: x87 control word and MXCSR as the run sets them (or
// everything masked), its stores and the SSE instructions.
namespace hw {

constexpr std::uint16_t trapping_cw = 0x0363, quiet_cw = 0x037F;

void mode(bool traps, bool sse_traps) {
  const std::uint16_t cw = traps ? trapping_cw : quiet_cw;
  const std::uint32_t mx = sse_traps ? 0x1F80u & ~((0x08u | 0x10u) << 7) : 0x1F80u;
  asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(cw), "m"(mx));
}

unsigned flags() {
  std::uint16_t sw = 0;
  std::uint32_t mx = 0;
  asm volatile("fnstsw %0\n\tstmxcsr %1" : "=m"(sw), "=m"(mx));
  return (static_cast<unsigned>(sw) | mx) & 0x3Fu;
}

float st(long double x) {
  float f;
  asm volatile("fstps %0\n\tfwait" : "=m"(f) : "t"(x) : "st");
  return f;
}

float mulss(float a, float b) {
  float p;
  asm volatile("movss %1, %0\n\tmulss %2, %0" : "=&x"(p) : "m"(a), "m"(b));
  return p;
}

bool comiss_less(float a, float b) {
  bool r;
  asm volatile("comiss %1, %2" : "=@cca"(r) : "x"(a), "x"(b));
  return r;
}

bool comiss_less_equal(float a, float b) {
  bool r;
  asm volatile("comiss %1, %2" : "=@ccae"(r) : "x"(a), "x"(b));
  return r;
}

}  // namespace hw

long double root_of(long double x) { return __builtin_sqrtl(x); }
ext root_of(const ext& x) { return root(x); }
float store(long double x) { return hw::st(x); }
float store(const ext& x) { return st(x); }

// The shapes of the run's formulas over operands a, b, c, d (and the count
// n), each rounded to 32 bits once, in the grouping the solver and the
// analysis write.
constexpr int shapes = 15;
const char* const shape_names[shapes] = {"a+b", "a-b", "a*b", "a/b", "a*b+c*d", "a*b-c*d", "root(a)",
                                         "-(a/root(a*a+b*b))", "root(1-a*a)", "a/root(2*(1+b))",
                                         "a*b*2+c", "a*b/n", "(a+b)*c+d*(c-b)",
                                         "st_sum_of_products", "st_difference_of_products"};

// Each shape on its own, reading only the operands it uses: an x87 load of
// an operand the formula does not use would raise the denormal flag for it.
struct args {
  float a, b, c, d;
  int n;
};

template <class T, int shape>
[[gnu::noinline]] float formula_of(const args& v) {
  if constexpr (shape == 0) return store(T{v.a} + v.b);
  if constexpr (shape == 1) return store(T{v.a} - v.b);
  if constexpr (shape == 2) return store(T{v.a} * v.b);
  if constexpr (shape == 3) return store(T{v.a} / v.b);
  if constexpr (shape == 4) return store(T{v.a} * v.b + T{v.c} * v.d);
  if constexpr (shape == 5) return store(T{v.a} * v.b - T{v.c} * v.d);
  if constexpr (shape == 6) return store(root_of(T{v.a}));
  if constexpr (shape == 7) return store(-(T{v.a} / root_of(T{v.a} * v.a + T{v.b} * v.b)));
  if constexpr (shape == 8) return store(root_of(T{1.0} - T{v.a} * v.a));
  if constexpr (shape == 9) return store(T{v.a} / root_of(T{2.0} * (T{1.0} + v.b)));
  if constexpr (shape == 10) return store((T{v.a} * v.b) * 2 + v.c);
  if constexpr (shape == 11) return store(T{v.a} * v.b / v.n);
  if constexpr (shape == 12) return store((T{v.a} + v.b) * v.c + T{v.d} * (T{v.c} - v.b));
  // The turn's formulas, which the software form takes through double
  // precision where that gives the same bits.
  if constexpr (shape == 13) {
    if constexpr (std::is_same_v<T, ext>) return st_sum_of_products(v.a, v.b, v.c, v.d);
    return store(T{v.a} * v.b + T{v.c} * v.d);
  }
  if constexpr (shape == 14) {
    if constexpr (std::is_same_v<T, ext>) return st_difference_of_products(v.a, v.b, v.c, v.d);
    return store(T{v.a} * v.b - T{v.c} * v.d);
  }
}

template <class T, int... k>
float formula_at(int shape, const args& v, std::integer_sequence<int, k...>) {
  float r = 0.0f;
  ((shape == k ? (r = formula_of<T, k>(v), 0) : 0), ...);
  return r;
}

template <class T>
float formula(int shape, const args& v) {
  return formula_at<T>(shape, v, std::make_integer_sequence<int, shapes>{});
}

// Operands: any bits now and then; otherwise a sign, an exponent from the
// whole range or near its ends (subnormals, the products and quotients that
// leave the range), and a full or a short significand (short ones make
// exact results that land on the ties of both roundings); the later
// operands often near the first one's scale, so that sums cancel or just
// reach a tie.
class operands {
 public:
  explicit operands(std::uint64_t seed) : gen_(seed) {}

  float next(float near) {
    const std::uint64_t r = gen_();
    const auto pick = static_cast<unsigned>(r % 100);
    const std::uint32_t sign = static_cast<std::uint32_t>(r >> 63) << 31;
    if (pick < 4) return std::bit_cast<float>(static_cast<std::uint32_t>(r >> 16));
    if (pick < 6) return std::bit_cast<float>(sign | (pick == 4 ? 0u : 0x7F800000u));
    if (pick < 7)  // a NaN, quiet or signalling
      return std::bit_cast<float>(sign | 0x7F800000u | (static_cast<std::uint32_t>(r >> 20) % 0x7FFFFFu + 1));
    std::uint32_t frac = static_cast<std::uint32_t>(r >> 8) & 0x7FFFFFu;
    if ((r >> 40) % 3 == 0) frac &= ~0u << (23 - (r >> 42) % 14);  // 1 to 14 leading bits
    int ex;
    const auto where = static_cast<unsigned>((r >> 46) % 8);
    const int near_ex = static_cast<int>((bits(near) >> 23) & 0xFF);
    if (where < 3 && near_ex > 0 && near_ex < 255)
      ex = near_ex - static_cast<int>((r >> 49) % 70) + 2;
    else if (where == 3)
      ex = static_cast<int>((r >> 49) % 24);  // subnormal and the lowest normals
    else if (where == 4)
      ex = 230 + static_cast<int>((r >> 49) % 25);  // the top
    else if (where == 5)
      ex = 40 + static_cast<int>((r >> 49) % 30);  // products near the bottom
    else
      ex = 64 + static_cast<int>((r >> 49) % 128);
    if (ex < 0) ex = 0;
    if (ex > 254) ex = 254;
    return std::bit_cast<float>(sign | (static_cast<std::uint32_t>(ex) << 23) | frac);
  }

  int count() { return 1 + static_cast<int>(gen_() % 20); }

 private:
  std::mt19937_64 gen_;
};

// Where the x87 unit's own answer depends on the instructions the compiler
// picks: an operand read by the arithmetic instruction from memory is not
// loaded first, so a signalling NaN there is not yet quiet when it meets a
// NaN in a register (which then wins), and a subnormal there raises no
// denormal flag when the other operand is a NaN. With a signalling NaN, two
// NaNs, or a NaN and a subnormal among the operands, only what every
// choice gives is compared: a NaN result, and the flags other than
// denormal. The same where a NaN made inside the formula (the root of a
// negative value) meets a subnormal operand: the result is a NaN there.
// (Decks hold no NaN; only a caller of the library can feed one.)
bool choice_dependent(const args& v, bool nan_result) {
  int nans = 0, subnormals = 0;
  bool signalling = false;
  for (const float x : {v.a, v.b, v.c, v.d}) {
    const auto u = bits(x) & 0x7FFFFFFFu;
    nans += u > 0x7F800000u;
    signalling = signalling || (u > 0x7F800000u && !(u & 0x400000u));
    subnormals += u != 0 && u < 0x00800000u;
  }
  return signalling || nans > 1 || ((nans > 0 || nan_result) && subnormals > 0);
}

struct outcome {
  std::uint32_t value = 0;
  unsigned flags = 0;
  int trap = 0;  // si_code of a trap, 0 when none
  bool operator==(const outcome&) const = default;
};

std::string describe(const outcome& o) {
  char s[80];
  std::snprintf(s, sizeof s, "bits %08x flags %02x trap %d", o.value, o.flags, o.trap);
  return s;
}

// f() on the hardware, in the given mode: its result's bits and the flags,
// or the code of its trap.
template <class F>
outcome on_x87(bool traps, bool sse_traps, F&& f) {
  outcome o;
  float v = 0.0f;
  hw::mode(traps, sse_traps);
  int code = 0;
  if (run_catching([&] { v = f(); }, code)) {
    o.value = bits(v);
    o.flags = hw::flags();
  } else {
    o.trap = code;
  }
  hw::mode(false, false);
  return o;
}

// The same in software.
template <class F>
outcome in_software(bool traps, bool sse, F&& f) {
  outcome o;
  float v = 0.0f;
  if (traps)
    fpsetup();
  else
    fpquiet();
  int code = 0;
  const bool returned = run_catching(
      [&] {
        if (sse) {
          const sse_traps t;
          v = f();
        } else {
          v = f();
        }
      },
      code);
  if (returned) {
    o.value = bits(v);
    o.flags = fpflags();
  } else {
    o.trap = code;
  }
  fpquiet();
  return o;
}

TEST(SoftExt, FormulasGiveTheBitsFlagsAndTrapsOfTheX87Unit) {
  operands gen(20261215);
  long bad[shapes] = {};
  long traps_seen = 0;
  const long count = 60'000 * rounds;
  for (long k = 0; k < count; ++k) {
    const float a = gen.next(1.0f);
    const float b = gen.next(a), c = gen.next(a), d = gen.next(c);
    const int n = gen.count();
    const args v{a, b, c, d, n};
    const int shape = static_cast<int>(k % shapes);
    for (const bool traps : {false, true}) {
      const outcome want = on_x87(traps, false, [&] { return formula<long double>(shape, v); });
      const outcome got = in_software(traps, false, [&] { return formula<ext>(shape, v); });
      traps_seen += want.trap != 0;
      bool same = got == want;
      auto is_nan = [](std::uint32_t u) { return (u & 0x7FFFFFFFu) > 0x7F800000u; };
      if (!same && choice_dependent(v, is_nan(want.value))) {
        same = got.trap == want.trap && is_nan(got.value) && is_nan(want.value) &&
               (got.flags & ~unsigned{fp_denormal}) == (want.flags & ~unsigned{fp_denormal});
      }
      if (!same && bad[shape]++ < 5)
        ADD_FAILURE() << shape_names[shape] << " a=" << std::hexfloat << a << " b=" << b << " c=" << c
                      << " d=" << d << " n=" << n << (traps ? " (traps on)" : " (masked)")
                      << ": x87 " << describe(want) << ", software " << describe(got);
    }
  }
  for (int s = 0; s < shapes; ++s) EXPECT_EQ(bad[s], 0) << shape_names[s];
  // The operands reach the edges: a good share of the runs with traps on
  // overflow, underflow or divide by zero.
  EXPECT_GT(traps_seen, count / 50);
}

TEST(SoftExt, ProductsAndComparisonsGiveTheBitsFlagsAndTrapsOfSse) {
  operands gen(7);
  long bad_mul = 0, bad_less = 0, bad_less_equal = 0;
  const long count = 150'000 * rounds;
  for (long k = 0; k < count; ++k) {
    const float a = gen.next(1.0f);
    const float b = gen.next(k % 2 ? a : 1.0f);
    for (const bool traps : {false, true}) {
      const outcome want = on_x87(traps, traps, [&] { return hw::mulss(a, b); });
      const outcome got = in_software(traps, traps, [&] { return mul(a, b); });
      if (got != want && bad_mul++ < 5)
        ADD_FAILURE() << "mul a=" << std::hexfloat << a << " b=" << b << (traps ? " (traps on)" : "")
                      << ": SSE " << describe(want) << ", software " << describe(got);
    }
    const outcome lw = on_x87(false, false, [&] { return hw::comiss_less(a, b) ? 1.0f : 0.0f; });
    const outcome lg = in_software(false, false, [&] { return less(a, b) ? 1.0f : 0.0f; });
    if (lg != lw && bad_less++ < 5)
      ADD_FAILURE() << "less a=" << std::hexfloat << a << " b=" << b << ": SSE " << describe(lw)
                    << ", software " << describe(lg);
    const outcome ew = on_x87(false, false, [&] { return hw::comiss_less_equal(a, b) ? 1.0f : 0.0f; });
    const outcome eg = in_software(false, false, [&] { return less_equal(a, b) ? 1.0f : 0.0f; });
    if (eg != ew && bad_less_equal++ < 5)
      ADD_FAILURE() << "less_equal a=" << std::hexfloat << a << " b=" << b << ": SSE " << describe(ew)
                    << ", software " << describe(eg);
  }
  EXPECT_EQ(bad_mul, 0);
  EXPECT_EQ(bad_less, 0);
  EXPECT_EQ(bad_less_equal, 0);
}

// Cases worked by hand, where the two roundings (to 64 bits, then to 24)
// meet a tie: the software value must come out as the x87 unit's does, and
// both as reasoned here.
TEST(SoftExt, DoubleRoundingTiesWorkedByHand) {
  fpquiet();
  // 1 + 2^-24 is a tie of the 24-bit rounding: to even, 1.
  EXPECT_EQ(bits(st(ext{1.0f} + 0x1p-24f)), bits(1.0f));
  // 1 + 2^-24 + 2^-70: the 64-bit rounding drops 2^-70 (below its half
  // unit, 2^-64), leaving the tie, which goes to even: 1. Rounded once it
  // would be 1 + 2^-23.
  EXPECT_EQ(bits(st((ext{1.0f} + 0x1p-24f) + 0x1p-70f)), bits(1.0f));
  // (1 + 2^-23) + 2^-24: a tie whose even neighbour is above, 1 + 2^-22.
  EXPECT_EQ(bits(st(ext{0x1.000002p0f} + 0x1p-24f)), bits(0x1.000004p0f));
  // root(2) to 64 bits then 24: 0x1.6a09e6p0 (its float).
  EXPECT_EQ(bits(st(root(ext{2.0f}))), bits(0x1.6a09e6p0f));
  // The smallest subnormal times one half, exact in the extended format: a
  // tie at zero, to even, 0; tiny and inexact.
  fpquiet();
  EXPECT_EQ(bits(st(ext{0x1p-149f} * 0.5f)), 0u);
  EXPECT_EQ(fpflags() & (fp_underflow | fp_denormal), unsigned{fp_underflow | fp_denormal});
  fpquiet();
}

}  // namespace
}  // namespace orbset
