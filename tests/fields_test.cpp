// The renderings of integers and reals into fixed-width report fields: exact
// rounding with ties to even, the sign of zero, the widest values that fit,
// asterisks, and the shapes of NaN and the infinities.
#include "run/fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "common/fpenv.hpp"

namespace {

using orbset::fixfld;
using orbset::intfld;

std::string ifld(std::int32_t k, int w) {
  char buf[orbset::maxfld + 1];
  std::memset(buf, '#', sizeof buf);
  intfld(k, w, buf);
  EXPECT_EQ(buf[w], '#') << "wrote beyond the field";
  return std::string(buf, static_cast<std::size_t>(w));
}

std::string rfld(float x, int w, int d) {
  char buf[orbset::maxfld + 1];
  std::memset(buf, '#', sizeof buf);
  fixfld(x, w, d, buf);
  EXPECT_EQ(buf[w], '#') << "wrote beyond the field";
  return std::string(buf, static_cast<std::size_t>(w));
}

float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

TEST(intfld, right_justifies_or_fills_with_asterisks) {
  struct row {
    std::int32_t k;
    int w;
    const char* text;
  };
  const row table[] = {
      {0, 2, " 0"},     {2, 2, " 2"},       {99, 2, "99"},      {-9, 2, "-9"},
      {100, 2, "**"},   {-10, 2, "**"},     {5, 3, "  5"},      {-12, 3, "-12"},
      {999, 3, "999"},  {-99, 3, "-99"},    {1000, 3, "***"},   {-100, 3, "***"},
      {900, 11, "        900"},             {-5, 11, "         -5"},
      {INT_MAX, 11, " 2147483647"},         {INT_MIN, 11, "-2147483648"},
      {INT_MIN, 10, "**********"},          {0, 1, "0"},        {-1, 1, "*"},
  };
  for (const auto& r : table) {
    SCOPED_TRACE(std::to_string(r.k) + " in " + std::to_string(r.w));
    EXPECT_EQ(ifld(r.k, r.w), r.text);
  }
}

TEST(intfld, agrees_with_printf_across_the_small_values) {
  for (int w : {2, 3, 11}) {
    for (std::int32_t k = -1100; k <= 1100; ++k) {
      char want[32];
      int len = std::snprintf(want, sizeof want, "%*d", w, k);
      const std::string expected = len > w ? std::string(static_cast<std::size_t>(w), '*') : want;
      ASSERT_EQ(ifld(k, w), expected) << k << " in " << w;
    }
  }
}

struct real_row {
  float x;
  int w, d;
  const char* text;
};

void check(std::initializer_list<real_row> table) {
  for (const auto& r : table) {
    SCOPED_TRACE(std::to_string(r.x) + " pattern " + std::to_string(std::bit_cast<std::uint32_t>(r.x)) +
                 " in (" + std::to_string(r.w) + "," + std::to_string(r.d) + ")");
    EXPECT_EQ(rfld(r.x, r.w, r.d), r.text);
  }
}

// Halfway values are odd multiples of 1/8, 1/32 and 1/128 for 2, 4 and 6
// decimals; the even last digit wins.
TEST(fixfld, halfway_values_go_to_the_even_digit) {
  check({
      {0.125f, 6, 2, "  0.12"},       {0.375f, 6, 2, "  0.38"},
      {0.625f, 6, 2, "  0.62"},       {0.875f, 6, 2, "  0.88"},
      {-0.125f, 6, 2, " -0.12"},      {-0.875f, 6, 2, " -0.88"},
      {999.875f, 6, 2, "999.88"},     {-99.125f, 6, 2, "-99.12"},
      {0.03125f, 8, 4, "  0.0312"},   {0.09375f, 8, 4, "  0.0938"},
      {-0.03125f, 8, 4, " -0.0312"},  {2.15625f, 8, 4, "  2.1562"},
      {0.0078125f, 10, 6, "  0.007812"}, {0.0234375f, 10, 6, "  0.023438"},
      {0.0078125f, 12, 6, "    0.007812"}, {-0.0234375f, 12, 6, "   -0.023438"},
      {99999.9921875f, 12, 6, "99999.992188"},
      // Just beside a halfway value the nearer neighbour wins.
      {0x1.000002p-3f, 6, 2, "  0.13"},  // 0.125 plus one spacing
      {0x1.fffffep-4f, 6, 2, "  0.12"},  // 0.125 minus one spacing
  });
}

// Rounding happens before the width test. The float next to each boundary:
// 999.9949951171875 and 999.99505615234375 around 999.995; 99.9949951171875
// and 99.99500274658203125 around 99.995; 999.99993896484375 below 999.99995;
// 99.99994659423828125 and 99.9999542236328125 around 99.99995; the floats
// just below 100000, 10000, 1000 and 100 for 6 decimals.
TEST(fixfld, the_widest_values_are_judged_after_rounding) {
  check({
      {0x1.f3ff5cp+9f, 6, 2, "999.99"},     {0x1.f3ff5ep+9f, 6, 2, "******"},
      {-0x1.8ffae0p+6f, 6, 2, "-99.99"},    {-0x1.8ffae2p+6f, 6, 2, "******"},
      {0x1.f3fffep+9f, 8, 4, "999.9999"},   {1000.0f, 8, 4, "********"},
      {-0x1.8ffff2p+6f, 8, 4, "-99.9999"},  {-0x1.8ffff4p+6f, 8, 4, "********"},
      {0x1.869ffep+16f, 12, 6, "99999.992188"}, {100000.0f, 12, 6, "************"},
      {-0x1.387ffep+13f, 12, 6, "-9999.999023"}, {-10000.0f, 12, 6, "************"},
      {0x1.f3fffep+9f, 10, 6, "999.999939"},  {1000.0f, 10, 6, "**********"},
      {-0x1.8ffffep+6f, 10, 6, "-99.999992"}, {-100.0f, 10, 6, "**********"},
      {12345.678f, 12, 6, "12345.677734"},  // the digits of the stored value
      {1e38f, 8, 4, "********"},
      {std::numeric_limits<float>::max(), 12, 6, "************"},
      {-std::numeric_limits<float>::max(), 6, 2, "******"},
  });
}

TEST(fixfld, sign_bit_always_shows_and_small_magnitudes_show_a_zero) {
  check({
      {0.0f, 8, 4, "  0.0000"},        {-0.0f, 8, 4, " -0.0000"},
      {-0.00004f, 8, 4, " -0.0000"},   {0.00004f, 8, 4, "  0.0000"},
      {-0.0f, 6, 2, " -0.00"},         {-0.0f, 12, 6, "   -0.000000"},
      {-0.0f, 10, 6, " -0.000000"},    {-4.9e-7f, 12, 6, "   -0.000000"},
      {0.5f, 6, 2, "  0.50"},          {-0.70710677f, 8, 4, " -0.7071"},
      {0.00006f, 8, 4, "  0.0001"},    {1.0f, 8, 4, "  1.0000"},
      {-2.0f, 12, 6, "   -2.000000"},  {2.0f, 10, 6, "  2.000000"},
      // Subnormals show as zero of their sign.
      {from_bits(0x00000001u), 8, 4, "  0.0000"},
      {from_bits(0x80000001u), 8, 4, " -0.0000"},
      {from_bits(0x807FFFFFu), 12, 6, "   -0.000000"},
  });
}

// The zero before the point is put in only where the field has room for it.
TEST(fixfld, zero_before_the_point_only_where_it_fits) {
  check({
      {0.5f, 3, 2, ".50"},      {-0.5f, 4, 2, "-.50"},    {-0.5f, 3, 2, "***"},
      {0.5f, 4, 2, "0.50"},     {-0.0f, 3, 1, "-.0"},     {0.25f, 2, 1, ".2"},
      {9.5f, 3, 1, "9.5"},      {10.0f, 3, 1, "***"},     {-9.96f, 4, 1, "****"},
  });
}

TEST(fixfld, extreme_values_in_the_widest_field) {
  check({
      {1e17f, 20, 1, " 99999998430674944.0"},  // 0x1.633458p+56 exactly
      {0x1p+62f, 20, 1, "********************"},
      {0x1p+63f, 20, 1, "********************"},
      {0x1p+40f, 20, 4, "  1099511627776.0000"},
      {0x1p-40f, 20, 18, "0.000000000000909495"},  // 9.094947017729282379...E-13
      {0x1p-41f, 20, 18, "0.000000000000454747"},  // 4.547473508864641189...E-13
      {-0x1p-50f, 20, 18, "-.000000000000000888"},  // 8.881784197001252323...E-16
      {0x1p-70f, 20, 18, "0.000000000000000000"},
  });
}

TEST(fixfld, not_a_number_and_infinities_per_width) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = from_bits(0x7FC00000u);
  check({
      {nan, 6, 2, "   NaN"},          {nan, 8, 4, "     NaN"},
      {nan, 10, 6, "       NaN"},     {nan, 12, 6, "         NaN"},
      {from_bits(0xFFC00000u), 8, 4, "     NaN"},  // no sign on a NaN
      {from_bits(0x7F800001u), 6, 2, "   NaN"},    // any payload
      {from_bits(0xFFFFFFFFu), 12, 6, "         NaN"},
      {inf, 6, 2, "   Inf"},          {-inf, 6, 2, "  -Inf"},
      {inf, 7, 2, "    Inf"},         {-inf, 7, 2, "   -Inf"},
      {inf, 8, 4, "Infinity"},        {-inf, 8, 4, "    -Inf"},
      {inf, 9, 4, " Infinity"},       {-inf, 9, 4, "-Infinity"},
      {inf, 10, 6, "  Infinity"},     {-inf, 10, 6, " -Infinity"},
      {inf, 12, 6, "    Infinity"},   {-inf, 12, 6, "   -Infinity"},
  });
}

// printf renders the exact binary value with d decimals, ties to even, and a
// minus sign whenever the sign bit is set: the same rule for every shape the
// report uses, all of which leave room for the zero before the point.
TEST(fixfld, agrees_with_printf_on_random_finite_values) {
  struct shape {
    int w, d;
  };
  const shape shapes[] = {{6, 2}, {8, 4}, {12, 6}, {10, 6}};
  std::mt19937 gen(4242);
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 20; ++i) {
    auto b = static_cast<std::uint32_t>(gen());
    // Half the cases among magnitudes from 2^-24 to 2^18, where the digits
    // and the width limits are decided; the rest over every pattern.
    if (i & 1) b = (b & 0x807FFFFFu) | (static_cast<std::uint32_t>(103 + gen() % 42) << 23);
    const float x = from_bits(b);
    if (std::isnan(x) || std::isinf(x)) continue;
    for (const shape& s : shapes) {
      char want[64];
      const int len = std::snprintf(want, sizeof want, "%*.*f", s.w, s.d, double{x});
      const std::string expected = len > s.w ? std::string(static_cast<std::size_t>(s.w), '*') : want;
      const std::string got = rfld(x, s.w, s.d);
      if (got != expected && ++failures <= 20)
        ADD_FAILURE() << std::hexfloat << x << " in (" << s.w << "," << s.d << "): got \"" << got
                      << "\", want \"" << expected << "\"";
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(fields, raise_no_floating_point_flag_even_with_traps_enabled) {
  char out[8 * 6];
  orbset::fpsetup();
  fixfld(from_bits(0x00000001u), 8, 4, out);
  fixfld(from_bits(0x7FC00000u), 8, 4, out + 8);
  fixfld(from_bits(0xFF800000u), 8, 4, out + 16);
  fixfld(from_bits(0x7F7FFFFFu), 8, 4, out + 24);
  fixfld(0.1f, 8, 4, out + 32);
  intfld(INT_MIN, 8, out + 40);
  const unsigned flags = orbset::fpflags();
  orbset::fpquiet();
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(std::string(out, sizeof out),
            std::string("  0.0000     NaN    -Inf********  0.1000********"));
}

}  // namespace

// The report's rows render their two shapes through fixfld_shape, whose
// layout for magnitudes below 100 is fixed; each row here must come out the
// same from it and from fixfld. The floats on either side of the rounding
// boundaries below 1, 10 and 100 and of half the last decimal (exact values
// or their leading digits in the comments), exact ties (odd multiples of 1/32 and of 1/8), zeros and
// subnormals of both signs, values whose shift would pass 63 bits, and the
// values past the layout.
TEST(fixfld, report_shapes_at_the_edges_of_their_fixed_layout) {
  const float inf = std::numeric_limits<float>::infinity();
  const real_row table[] = {
      {0x1.fff972p-1f, 8, 4, "  0.9999"},    // 0.999949991703033447...
      {0x1.fff974p-1f, 8, 4, "  1.0000"},    // 0.999950051307678222...
      {-0x1.fff974p-1f, 8, 4, " -1.0000"},
      {0x1.3fff96p+3f, 8, 4, "  9.9999"},    // 9.99994945526123046875
      {0x1.3fff98p+3f, 8, 4, " 10.0000"},    // 9.999950408935546875
      {-0x1.3fff98p+3f, 8, 4, "-10.0000"},
      {-0x1.8ffff2p+6f, 8, 4, "-99.9999"},   // 99.99994659423828125
      {0x1.8ffff4p+6f, 8, 4, "100.0000"},    // 99.9999542236328125
      {-0x1.8ffff4p+6f, 8, 4, "********"},
      {64.0f, 8, 4, " 64.0000"},             {-64.0f, 8, 4, "-64.0000"},
      {100.0f, 8, 4, "100.0000"},            {-100.0f, 8, 4, "********"},
      {-0x1.a36e2ep-15f, 8, 4, " -0.0000"},  // 0.0000499999987368937...
      {0x1.a36e30p-15f, 8, 4, "  0.0001"},   // 0.0000500000023748725...
      {-0x1.a36e30p-15f, 8, 4, " -0.0001"},
      {0.03125f, 8, 4, "  0.0312"},          {-0.09375f, 8, 4, " -0.0938"},
      {9.96875f, 8, 4, "  9.9688"},          {99.90625f, 8, 4, " 99.9062"},
      {-99.96875f, 8, 4, "-99.9688"},
      {0.0f, 8, 4, "  0.0000"},              {-0.0f, 8, 4, " -0.0000"},
      {0x1p-149f, 8, 4, "  0.0000"},         {-0x1p-149f, 8, 4, " -0.0000"},
      {0x1.fffffcp-127f, 8, 4, "  0.0000"},  {-0x1p-126f, 8, 4, " -0.0000"},
      {0x1.fffffep-41f, 8, 4, "  0.0000"},   {-0x1p-40f, 8, 4, " -0.0000"},
      {0x1.fffffep+22f, 8, 4, "********"},   {0x1p+23f, 8, 4, "********"},
      {-inf, 8, 4, "    -Inf"},              {from_bits(0x7FC00000u), 8, 4, "     NaN"},
      {0x1.fd70a2p-1f, 6, 2, "  0.99"},      // 0.994999945163726806...
      {0x1.fd70a4p-1f, 6, 2, "  1.00"},      // 0.995000004768371582...
      {-0x1.fd70a4p-1f, 6, 2, " -1.00"},
      {0x1.3fd70ap+3f, 6, 2, "  9.99"},      // 9.99499988555908203125
      {-0x1.3fd70cp+3f, 6, 2, "-10.00"},     // 9.9950008392333984375
      {0x1.8ffae0p+6f, 6, 2, " 99.99"},      // 99.9949951171875
      {0x1.8ffae2p+6f, 6, 2, "100.00"},      // 99.99500274658203125
      {-0x1.8ffae2p+6f, 6, 2, "******"},
      {-0x1.47ae14p-8f, 6, 2, " -0.00"},     // 0.00499999988824129104...
      {0x1.47ae16p-8f, 6, 2, "  0.01"},      // 0.00500000035390257835...
      {0.125f, 6, 2, "  0.12"},              {-0.375f, 6, 2, " -0.38"},
      {9.625f, 6, 2, "  9.62"},              {99.875f, 6, 2, " 99.88"},
      {-99.125f, 6, 2, "-99.12"},
      {-0.0f, 6, 2, " -0.00"},               {-0x1p-149f, 6, 2, " -0.00"},
      {64.0f, 6, 2, " 64.00"},               {0x1.fffffep+22f, 6, 2, "******"},
      {inf, 6, 2, "   Inf"},
  };
  for (const auto& r : table) {
    SCOPED_TRACE(std::to_string(std::bit_cast<std::uint32_t>(r.x)) + " in (" + std::to_string(r.w) +
                 "," + std::to_string(r.d) + ")");
    char buf[orbset::maxfld + 1];
    std::memset(buf, '#', sizeof buf);
    if (r.w == 8)
      orbset::fixfld_shape<8, 4>(r.x, buf);
    else
      orbset::fixfld_shape<6, 2>(r.x, buf);
    EXPECT_EQ(buf[r.w], '#') << "wrote beyond the field";
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(r.w)), r.text);
    EXPECT_EQ(rfld(r.x, r.w, r.d), r.text);
  }
}

// The shape renderings must give the same characters as the general one for
// every pattern: every multiple of 1/128 below 128 in magnitude (all the
// exact ties of both shapes among them), then millions of random patterns,
// half of them with magnitudes from 2^-27 to 2^33 where the digits and the
// width limits are decided.
TEST(fixfld, shape_specialisations_agree_with_the_general_rendering) {
  int failures = 0;
  const auto agree = [&](std::uint32_t b) {
    const float x = from_bits(b);
    char general[8], special[8];
    fixfld(x, 6, 2, general);
    orbset::fixfld_shape<6, 2>(x, special);
    if (std::memcmp(general, special, 6) != 0 && ++failures <= 20)
      ADD_FAILURE() << std::hex << b << " (6,2): " << std::string(special, 6) << " vs " << std::string(general, 6);
    fixfld(x, 8, 4, general);
    orbset::fixfld_shape<8, 4>(x, special);
    if (std::memcmp(general, special, 8) != 0 && ++failures <= 20)
      ADD_FAILURE() << std::hex << b << " (8,4): " << std::string(special, 8) << " vs " << std::string(general, 8);
  };
  for (int k = 0; k < 128 * 128; ++k) {
    const float x = static_cast<float>(k) / 128.0f;  // exact
    agree(std::bit_cast<std::uint32_t>(x));
    agree(std::bit_cast<std::uint32_t>(-x));
  }
  const std::uint32_t edges[] = {0u, 0x80000000u, 0x7F800000u, 0xFF800000u,
                                 0x7FC00000u, 1u, 0x4B000000u, 0xCAFFFFFFu};
  for (std::uint32_t b : edges) agree(b);
  std::mt19937 gen(77);
  for (int i = 0; i < (1 << 22) && failures < 20; ++i) {
    auto b = static_cast<std::uint32_t>(gen());
    if (i & 1) b = (b & 0x807FFFFFu) | (static_cast<std::uint32_t>(100 + gen() % 60) << 23);
    agree(b);
  }
  EXPECT_EQ(failures, 0);
}
