// Exact decimal to 32-bit conversion: the rounding decisions at the edges of
// the range and at ties, pinned as bit patterns, and a seeded comparison with
// the C++ library's own correctly rounded parser. The short conversion of a
// deck field's plain decimal is held to the general one.
#include "run/deck/decimal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

#include "common/fpenv.hpp"

namespace {

using orbset::decimal_to_float;
using orbset::short_decimal;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The decimal as text: "-123e-4".
std::string text_of(bool neg, std::uint64_t digits, int exp10) {
  std::string t = neg ? "-" : "";
  t += std::to_string(digits);
  t += 'e';
  t += std::to_string(exp10);
  return t;
}

struct row {
  bool neg;
  std::uint64_t digits;
  int exp10;
  std::uint32_t bits;
};

void check(const row* table, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const row& r = table[i];
    SCOPED_TRACE(text_of(r.neg, r.digits, r.exp10));
    EXPECT_EQ(bits(decimal_to_float(r.neg, r.digits, r.exp10)), r.bits)
        << std::hex << bits(decimal_to_float(r.neg, r.digits, r.exp10));
  }
}

// The edges below come from exact values: the largest finite value is
// (2^24 - 1) * 2^104 and the boundary beyond which values become infinity is
// (2^25 - 1) * 2^103 = 340282356779733661637539395458142568448; half the
// smallest subnormal is 2^-150 = 7.00649232162408535461...E-46, 1.5 times the
// smallest subnormal 2.10194769648722560638...E-45, and the largest
// subnormal plus half its spacing (2^24 - 1) * 2^-150 =
// 1.17549428075736429172...E-38. None of these is exact in 19 digits, so the
// tables take the nearest 19-digit values on either side.
TEST(decimal_to_float, largest_finite_value_and_overflow) {
  const row table[] = {
      {false, 34, 37, 0x7F7FC99Eu},  // 3.39999995E38
      {false, 35, 37, 0x7F800000u},
      {true, 35, 37, 0xFF800000u},
      {false, 34028235, 31, 0x7F7FFFFFu},
      {false, 340282356, 30, 0x7F7FFFFFu},
      {false, 340282357, 30, 0x7F800000u},
      {false, 3402823567797336616u, 20, 0x7F7FFFFFu},
      {false, 3402823567797336617u, 20, 0x7F800000u},
      {true, 3402823567797336616u, 20, 0xFF7FFFFFu},
      {true, 3402823567797336617u, 20, 0xFF800000u},
      {false, 1, 39, 0x7F800000u},
      {false, 9999999999999999999u, 19, 0x7E967699u},  // 1E38 - 1E19
      {false, 1, 1000000, 0x7F800000u},
      {true, 1, 2147483647, 0xFF800000u},
      {false, 18446744073709551615u, 0, 0x5F800000u},  // rounds up to 2^64
  };
  check(table, std::size(table));
}

TEST(decimal_to_float, zero_subnormals_and_the_smallest_normal) {
  const row table[] = {
      {false, 0, 0, 0x00000000u},
      {true, 0, 0, 0x80000000u},
      {false, 0, 999, 0x00000000u},  // no digit: zero whatever the exponent
      {true, 0, -999, 0x80000000u},
      {false, 1, -99, 0x00000000u},
      {true, 1, -99, 0x80000000u},
      {false, 1, -2147483647 - 1, 0x00000000u},
      {false, 7006492321624085354u, -64, 0x00000000u},  // just below 2^-150
      {false, 7006492321624085355u, -64, 0x00000001u},  // just above it
      {true, 7006492321624085355u, -64, 0x80000001u},
      {false, 7, -46, 0x00000000u},
      {false, 71, -47, 0x00000001u},
      {false, 1, -45, 0x00000001u},
      {false, 14, -46, 0x00000001u},
      {false, 21, -46, 0x00000001u},
      {false, 22, -46, 0x00000002u},
      {false, 2101947696487225606u, -63, 0x00000001u},  // below 1.5 spacings
      {false, 2101947696487225607u, -63, 0x00000002u},  // above
      {false, 18446744073709551615u, -64, 0x00000001u},
      {false, 1, -40, 0x000116C2u},  // 71362.38 spacings
      {false, 11754942, -45, 0x007FFFFFu},  // largest subnormal
      {false, 1175494280757364291u, -56, 0x007FFFFFu},
      {false, 1175494280757364292u, -56, 0x00800000u},  // rounds up into the normal range
      {false, 117549435, -46, 0x00800000u},
  };
  check(table, std::size(table));
}

// Exact ties: an odd multiple of half a spacing. 9E9 = 8789062.5 * 2^10 and
// 3E10 = 14648437.5 * 2^11 go to the even neighbour, one down and one up.
TEST(decimal_to_float, exact_ties_go_to_the_even_neighbour) {
  const row table[] = {
      {false, 16777217, 0, 0x4B800000u},        // 2^24 + 1 -> 2^24
      {false, 16777219, 0, 0x4B800002u},        // 2^24 + 3 -> 2^24 + 4
      {true, 16777219, 0, 0xCB800002u},
      {false, 9, 9, 0x50061C46u},               // 8999999488
      {false, 3, 10, 0x50DF8476u},              // 30000001024
      {false, 83886085, -1, 0x4B000000u},       // 8388608.5 -> 8388608
      {false, 83886095, -1, 0x4B000002u},       // 8388609.5 -> 8388610
      {false, 10485761875u, -4, 0x49800002u},   // 2^20 + 0.1875 -> 2^20 + 0.25
      {false, 163840009765625u, -10, 0x46800000u},  // 2^14 + 2^-10 -> 2^14
      {false, 163840029296875u, -10, 0x46800002u},  // 2^14 + 3 * 2^-10 -> 2^14 + 2^-8
      {false, 1, -1, 0x3DCCCCCDu},              // not a tie: 0.1 rounds up
  };
  check(table, std::size(table));
}

TEST(decimal_to_float, raises_no_floating_point_flag_even_with_traps_enabled) {
  const row table[] = {
      {false, 35, 37, 0x7F800000u}, {true, 1, -99, 0x80000000u}, {false, 1, -40, 0x000116C2u},
      {false, 1, -1, 0x3DCCCCCDu},  {false, 22, -46, 0x00000002u},
  };
  std::uint32_t got[std::size(table)] = {};
  orbset::fpsetup();
  for (std::size_t i = 0; i < std::size(table); ++i)
    got[i] = bits(decimal_to_float(table[i].neg, table[i].digits, table[i].exp10));
  const unsigned flags = orbset::fpflags();
  orbset::fpquiet();
  EXPECT_EQ(flags, 0u);
  for (std::size_t i = 0; i < std::size(table); ++i) EXPECT_EQ(got[i], table[i].bits) << i;
}

// The oracle: std::from_chars<float>, correctly rounded. For results out of
// its range (overflow, underflow and, in some library versions, subnormals) it
// reports result_out_of_range and leaves the value alone; there strtof, also
// correctly rounded, gives infinity, zero or the subnormal, under a quiet
// environment so that its overflow and underflow cannot trap.
std::uint32_t oracle(const std::string& text) {
  float v = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_EQ(end, text.data() + text.size()) << text;
  if (ec == std::errc()) return bits(v);
  EXPECT_EQ(ec, std::errc::result_out_of_range) << text;
  return bits(std::strtof(text.c_str(), nullptr));
}

std::uint64_t pow10(int d) {
  std::uint64_t p = 1;
  while (d-- > 0) p *= 10;
  return p;
}

TEST(decimal_to_float, agrees_with_the_library_on_random_decimals) {
  orbset::fpquiet();
  std::mt19937_64 gen(20240611);
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 20; ++i) {
    const int d = static_cast<int>(gen() % 19) + 1;
    const std::uint64_t lo = pow10(d - 1);
    const std::uint64_t digits = lo + gen() % (pow10(d) - 1 - lo + 1);
    // The value lies in [10^(d-1+e), 10^(d+e)): this reaches from below half
    // the smallest subnormal to beyond the largest finite value.
    const int exp10 = static_cast<int>(gen() % 95) - 50 - d;
    const bool neg = gen() & 1;
    const std::string text = text_of(neg, digits, exp10);
    const std::uint32_t want = oracle(text);
    const std::uint32_t got = bits(decimal_to_float(neg, digits, exp10));
    if (got != want) {
      ++failures;
      ADD_FAILURE() << text << ": got " << std::hex << got << ", want " << want;
    }
  }
  EXPECT_EQ(failures, 0);
}

// The hardest inputs lie next to the midpoint of two neighbouring floats. The
// midpoint is exact in a double; its 19-digit rounding and the decimals one
// unit in the last place either side straddle it or hit it.
TEST(decimal_to_float, agrees_with_the_library_next_to_midpoints) {
  orbset::fpquiet();
  std::mt19937_64 gen(77);
  int failures = 0;
  auto probe = [&](std::uint32_t pattern) {
    const double lo = std::bit_cast<float>(pattern);
    const double hi = pattern == 0x7F7FFFFFu ? std::ldexp(1.0, 128)
                                             : double{std::bit_cast<float>(pattern + 1)};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.18e", (lo + hi) / 2);
    // d.dddddddddddddddddde[+-]x: 19 significant digits.
    std::string mant = std::string(buf, 1) + std::string(buf + 2, 18);
    const std::uint64_t digits = std::stoull(mant);
    const int exp10 = std::atoi(buf + 21) - 18;
    for (std::uint64_t m : {digits - 1, digits, digits + 1}) {
      const bool neg = gen() & 1;
      const std::string text = text_of(neg, m, exp10);
      const std::uint32_t want = oracle(text);
      const std::uint32_t got = bits(decimal_to_float(neg, m, exp10));
      if (got != want && ++failures <= 20)
        ADD_FAILURE() << text << ": got " << std::hex << got << ", want " << want;
    }
  };
  for (std::uint32_t p : {0x00000000u, 0x00000001u, 0x007FFFFEu, 0x007FFFFFu, 0x00800000u,
                          0x3F7FFFFFu, 0x3F800000u, 0x7F7FFFFEu, 0x7F7FFFFFu})
    probe(p);
  for (int i = 0; i < 100000; ++i) probe(static_cast<std::uint32_t>(gen() % 0x7F800000u));
  EXPECT_EQ(failures, 0);
}

// short_decimal(neg, digits, places) is digits * 10^-places. Patterns worked
// out from the exact quotients: at 2^23 <= x < 2^24 the spacing is 1, at 2^22
// it is 1/2, at 2^21 1/4, so x.5, x.25 and x.125 there are exact ties; 2^25 - 1
// lies halfway between 2^25 - 2 (odd significand) and 2^25 and rounds up into
// the next binade.
TEST(short_decimal, whole_numbers_fractions_and_ties) {
  const struct {
    bool neg;
    std::uint32_t digits;
    int places;
    std::uint32_t bits;
  } table[] = {
      {false, 0, 0, 0x00000000u},          {true, 0, 0, 0x80000000u},
      {true, 0, 7, 0x80000000u},           {false, 1, 0, 0x3F800000u},
      {true, 1, 0, 0xBF800000u},           {false, 16777215, 0, 0x4B7FFFFFu},  // 2^24 - 1
      {false, 16777216, 0, 0x4B800000u},   {false, 16777217, 0, 0x4B800000u},  // tie, down
      {false, 16777219, 0, 0x4B800002u},   {false, 33554431, 0, 0x4C000000u},  // tie, up a binade
      {false, 33554433, 0, 0x4C000000u},   {false, 33554435, 0, 0x4C000001u},
      {false, 99999999, 0, 0x4CBEBC20u},   {false, 4294967295u, 0, 0x4F800000u},
      {false, 1, 1, 0x3DCCCCCDu},          {false, 8, 1, 0x3F4CCCCDu},
      {false, 5, 1, 0x3F000000u},          {false, 105, 2, 0x3F866666u},
      {true, 105, 2, 0xBF866666u},         {false, 1, 6, 0x358637BDu},
      {false, 1, 7, 0x33D6BF95u},          {false, 9999999, 7, 0x3F7FFFFEu},
      {false, 1234567, 7, 0x3DFCD6DEu},    {false, 99999999, 7, 0x41200000u},  // 9.9999999 -> 10
      {false, 1, 9, 0x3089705Fu},          {false, 4294967295u, 9, 0x4089705Fu},
      {false, 83886085, 1, 0x4B000000u},   {false, 83886095, 1, 0x4B000002u},  // x.5 ties
      {false, 83886084, 1, 0x4B000000u},   {false, 83886086, 1, 0x4B000001u},
      {false, 419430425, 2, 0x4A800000u},  {false, 419430475, 2, 0x4A800002u},  // x.25, x.75
      {false, 2097152125u, 3, 0x4A000000u}, {false, 2097152375u, 3, 0x4A000002u},  // x.125
      {false, 2097152124u, 3, 0x4A000000u}, {false, 2097152126u, 3, 0x4A000001u},
      {true, 2097152375u, 3, 0xCA000002u},
  };
  for (const auto& r : table) {
    SCOPED_TRACE(text_of(r.neg, r.digits, -r.places));
    EXPECT_EQ(bits(short_decimal(r.neg, r.digits, r.places)), r.bits)
        << std::hex << bits(short_decimal(r.neg, r.digits, r.places));
  }
}

// The general conversion is the reference: every significand of up to five
// digits (a full field) with every number of places it can carry, then
// random significands of any width up to 2^32 - 1, and the exact ties of
// x.5, x.25 and x.125 with their neighbours one unit either side, which
// random significands almost never hit. No flag may be raised.
TEST(short_decimal, agrees_with_the_general_conversion) {
  orbset::fpquiet();
  int failures = 0;
  auto check = [&](bool neg, std::uint32_t digits, int places) {
    const std::uint32_t want = bits(decimal_to_float(neg, digits, -places));
    const std::uint32_t got = bits(short_decimal(neg, digits, places));
    if (got != want && ++failures <= 20)
      ADD_FAILURE() << text_of(neg, digits, -places) << ": got " << std::hex << got << ", want "
                    << want;
  };
  for (std::uint32_t d = 0; d < 100000; ++d)
    for (int places = 0; places <= 5; ++places) check(d & 1, d, places);
  std::mt19937_64 gen(4111);
  for (int i = 0; i < 4000000; ++i) {
    const auto width = static_cast<int>(gen() % 32) + 1;
    const auto digits = static_cast<std::uint32_t>(gen() >> (64 - width));
    check(gen() & 1, digits, static_cast<int>(gen() % 10));
  }
  // With t odd in [2^24, 2^25), t / 2^k lies in [2^(24-k), 2^(25-k)), where
  // the spacing is 2^(1-k): it is a tie. Times 10^k it is t 5^k, an integer
  // below 2^32 for k up to 3.
  for (int k = 1; k <= 3; ++k)
    for (int i = 0; i < 200000; ++i) {
      const std::uint64_t t = (std::uint64_t{1} << 24) + 2 * (gen() % (std::uint64_t{1} << 23)) + 1;
      std::uint64_t m = t;
      for (int j = 0; j < k; ++j) m *= 5;
      for (std::uint64_t near : {m - 1, m, m + 1})
        check(false, static_cast<std::uint32_t>(near), k);
    }
  EXPECT_EQ(orbset::fpflags(), 0u);
  EXPECT_EQ(failures, 0);
}

}  // namespace
