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
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <utility>

#include "common/fpenv.hpp"
#include "common/soft_binary64.hpp"
#include "kernels/angle_binary64.hpp"
#include "kernels/eigen_binary64.hpp"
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
constexpr int shapes = 25;
const char* const shape_names[shapes] = {"a+b", "a-b", "a*b", "a/b", "a*b+c*d", "a*b-c*d", "root(a)",
                                         "-(a/root(a*a+b*b))", "root(1-a*a)", "a/root(2*(1+b))",
                                         "a*b*2+c", "a*b/n", "(a+b)*c+d*(c-b)",
                                         "st_sum_of_products", "st_difference_of_products",
                                         "angle y", "angle s", "angle sin", "angle cos", "product a*b",
                                         "(a+a)*b", "(a*b+c*d)+c", "residue (a-b)*c+d*(c-b)",
                                         "put_sum_of_twice_product", "turn a*b-c*d"};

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
  // The portable solver's double-precision forms, each with the extended
  // formula it stands for as its way out (x = b, alm = a for the angle's y).
  if constexpr (shape == 15) {
    float y;
    if constexpr (std::is_same_v<T, ext>) {
      if (binary64::y_fast(v.b, v.a, y)) return y;
      y = st(-(ext{v.a} / root(ext{v.a} * v.a + ext{v.b} * v.b)));
      if (less(v.b, 0.0f)) y = st(-ext{y});
    } else {
      y = store(-(T{v.a} / root_of(T{v.a} * v.a + T{v.b} * v.b)));
      if (hw::comiss_less(v.b, 0.0f)) y = store(-T{y});
    }
    return y;
  }
  if constexpr (shape == 16) {
    float s;
    if constexpr (std::is_same_v<T, ext>)
      if (binary64::s_fast(v.a, s)) return s;
    return store(root_of(T{1.0} - T{v.a} * v.a));
  }
  if constexpr (shape == 17) {
    float s;
    if constexpr (std::is_same_v<T, ext>)
      if (binary64::sin_fast(v.a, v.b, s)) return s;
    return store(T{v.a} / root_of(T{2.0} * (T{1.0} + v.b)));
  }
  if constexpr (shape == 18) {
    float c;
    if constexpr (std::is_same_v<T, ext>)
      if (binary64::cos_fast(v.a, c)) return c;
    return store(root_of(T{1.0} - T{v.a}));
  }
  if constexpr (shape == 19) {
    float p;
    if constexpr (std::is_same_v<T, ext>)
      if (binary64::product_fast(v.a, v.b, p)) return p;
    return store(T{v.a} * v.b);
  }
  if constexpr (shape == 20) {
    if constexpr (std::is_same_v<T, ext>) return binary64::twice_product(v.a, v.b);
    return store((T{v.a} + v.a) * v.b);
  }
  if constexpr (shape == 21) {
    float f;
    if constexpr (std::is_same_v<T, ext>)
      if (binary64::sum3_fast(v.a, v.b, v.c, v.d, v.c, f)) return f;
    return store((T{v.a} * v.b + T{v.c} * v.d) + v.c);
  }
  if constexpr (shape == 22) {
    float f;
    if constexpr (std::is_same_v<T, ext>)
      if (binary64::residue_fast(v.a, v.b, v.d, v.c, v.c, v.b, f)) return f;
    return store((T{v.a} - v.b) * v.c + T{v.d} * (T{v.c} - v.b));
  }
  if constexpr (shape == 23) {
    float f = 0.0f;
    if constexpr (std::is_same_v<T, ext>) {
      put_sum_of_twice_product(f, v.a, v.b, v.c);
      return f;
    }
    return store(T{v.a} + (T{v.b} * v.c) * 2);
  }
  // The turns worked out together take double precision only once inexact
  // is up: an inexact quotient first, on both sides.
  if constexpr (shape == 24) {
    (void)store(T{1.0f} / T{3.0f});
    if constexpr (std::is_same_v<T, ext>) {
      float x, y;
      if (soft::plain(v.b) && soft::plain(v.d) && binary64::turn_run(&v.a, &v.c, &x, &y, 1, v.b, v.d))
        return x;
    }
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

// The angle's links in the ranges the solver feeds them (random operands
// above mostly leave them: s and cos take values up to 1, sin a root that
// is not negative), where the double-precision forms do the work, and the
// pivots where y and sin lie nearest a midpoint between floats: with
// x = 1, a(l, m) over every float of [1, 2), the ones whose exact y or sin
// comes nearest (worked out by the x87 unit). There the forms must see that
// they are too near and take the extended formula.
TEST(SoftExt, AngleLinksInTheirRangesAndNearMidpoints) {
  std::mt19937_64 gen(2212);
  // A float of magnitude below 1 (often far below), either sign.
  auto below_one = [&]() {
    const std::uint64_t r = gen();
    const auto ex = static_cast<std::uint32_t>(126 - (r >> 40) % ((r >> 60) % 2 ? 8 : 60));
    return std::bit_cast<float>((static_cast<std::uint32_t>(r >> 63) << 31) | (ex << 23) |
                                (static_cast<std::uint32_t>(r) & 0x7FFFFFu));
  };
  long bad = 0, fast = 0;
  const long count = 100'000 * rounds;
  auto compare = [&](int shape, const args& v) {
    for (const bool traps : {false, true}) {
      const outcome want = on_x87(traps, false, [&] { return formula<long double>(shape, v); });
      const outcome got = in_software(traps, false, [&] { return formula<ext>(shape, v); });
      if (got != want && bad++ < 10)
        ADD_FAILURE() << shape_names[shape] << " a=" << std::hexfloat << v.a << " b=" << v.b
                      << (traps ? " (traps on)" : " (masked)") << ": x87 " << describe(want)
                      << ", software " << describe(got);
    }
  };
  for (long k = 0; k < count; ++k) {
    const float y = below_one();
    const float s = std::fabs(below_one());
    const float sin2 = k % 7 == 0 ? std::ldexp(std::fabs(below_one()), -20) : std::fabs(below_one()) / 2;
    const args v[] = {{y, s, 0, 0, 1}, {y, 0, 0, 0, 1}, {y, s, 0, 0, 1}, {sin2, 0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) compare(15 + i, v[i]);
    fpquiet();
    float out;
    fast += binary64::s_fast(y, out) + binary64::sin_fast(y, s, out) + binary64::cos_fast(sin2, out);
  }
  EXPECT_GT(fast, count * 5 / 2) << "the double-precision forms hardly ran";

  hw::mode(false, false);
  auto off = [](long double v) {  // from the nearest midpoint, in units of a float's last place
    const long double f = std::fabs(v) * 0x1p24L;
    return static_cast<double>(std::fabs(f - std::floor(f) - 0.5L));
  };
  constexpr int keep = 40;
  struct found {
    double off = 1.0;
    float alm = 0.0f;
  } ys[keep], sins[keep];
  auto note = [](found (&best)[keep], double d, float alm) {
    int worst = 0;
    for (int i = 1; i < keep; ++i)
      if (best[i].off > best[worst].off) worst = i;
    if (d < best[worst].off) best[worst] = {d, alm};
  };
  for (std::uint32_t i = 0; i < (1u << 23); ++i) {
    const float alm = std::bit_cast<float>(0x3F800000u | i);
    const long double y = -alm / std::sqrt(static_cast<long double>(alm) * alm + 1.0L);
    note(ys, off(y), alm);
    const auto yf = static_cast<float>(y);
    const auto sf = static_cast<float>(std::sqrt(1.0L - static_cast<long double>(yf) * yf));
    note(sins, off(yf / std::sqrt(2.0L * (1.0L + sf))), alm);
  }
  for (int i = 0; i < keep; ++i) {
    EXPECT_LT(ys[i].off, 0x1p-14) << "the search found nothing near a midpoint";
    compare(15, {ys[i].alm, 1.0f, 0, 0, 1});
    const float alm = sins[i].alm;
    const auto yf = static_cast<float>(-alm / std::sqrt(static_cast<long double>(alm) * alm + 1.0L));
    const auto sf = static_cast<float>(std::sqrt(1.0L - static_cast<long double>(yf) * yf));
    compare(17, {yf, sf, 0, 0, 1});
  }
  EXPECT_EQ(bad, 0);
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
