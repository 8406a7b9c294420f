// The renderings of integers and reals into fixed-width report fields: exact
// rounding with ties to even, the sign of zero, the widest values that fit,
// asterisks, and the shapes of NaN and the infinities, in the plain form;
// then the fast forms (a field of a row shape, whole rows by the scalar and
// the AVX2 code) held to the plain form byte for byte.
#include "run/engine/report/report_fields.hpp"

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
#include <vector>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "run/engine/report/report_fields_fast.hpp"
#include "run/engine/report/report_fields_row.hpp"

namespace {

using orbset::bits;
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
    SCOPED_TRACE(std::to_string(r.x) + " pattern " + std::to_string(bits(r.x)) +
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

// A subnormal (whose widening to double by the conversion instruction would
// raise the denormal flag), NaN, an infinity, the largest float, a value
// that rounds, the smallest int; traps on as in a run, in the x87 unit and
// in SSE.
TEST(fields, raise_no_floating_point_flag_even_with_traps_enabled) {
  char out[8 * 6];
  unsigned flags = 0;
  orbset::fpsetup();
  {
    const orbset::sse_traps traps;
    fixfld(from_bits(0x00000001u), 8, 4, out);
    fixfld(from_bits(0x7FC00000u), 8, 4, out + 8);
    fixfld(from_bits(0xFF800000u), 8, 4, out + 16);
    fixfld(from_bits(0x7F7FFFFFu), 8, 4, out + 24);
    fixfld(0.1f, 8, 4, out + 32);
    intfld(INT_MIN, 8, out + 40);
    flags = orbset::fpflags();
  }
  orbset::fpquiet();
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(std::string(out, sizeof out),
            std::string("  0.0000     NaN    -Inf********  0.1000********"));
}

}  // namespace

// The report's rows render their two shapes through fixfld_shape, whose
// layout for magnitudes below 100 is fixed; each row here must come out the
// same from it and from fixfld, the plain form. The floats on either side of
// the rounding boundaries below 1, 10 and 100 and of half the last decimal
// (exact values or their leading digits in the comments), exact ties (odd
// multiples of 1/32 and of 1/8), zeros and subnormals of both signs, values
// whose shift would pass 63 bits, and the values past the layout.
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
    SCOPED_TRACE(std::to_string(bits(r.x)) + " in (" + std::to_string(r.w) +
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

// The shape renderings must give the same characters as the plain one for
// every pattern: every multiple of 1/128 below 128 in magnitude (all the
// exact ties of both shapes among them), then millions of random patterns,
// half of them with magnitudes from 2^-27 to 2^33 where the digits and the
// width limits are decided.
TEST(fixfld_shape, agrees_with_the_plain_form) {
  int failures = 0;
  const auto agree = [&](std::uint32_t b) {
    const float x = from_bits(b);
    char plain[8], special[8];
    fixfld(x, 6, 2, plain);
    orbset::fixfld_shape<6, 2>(x, special);
    if (std::memcmp(plain, special, 6) != 0 && ++failures <= 20)
      ADD_FAILURE() << std::hex << b << " (6,2): " << std::string(special, 6) << " vs " << std::string(plain, 6);
    fixfld(x, 8, 4, plain);
    orbset::fixfld_shape<8, 4>(x, special);
    if (std::memcmp(plain, special, 8) != 0 && ++failures <= 20)
      ADD_FAILURE() << std::hex << b << " (8,4): " << std::string(special, 8) << " vs " << std::string(plain, 8);
  };
  for (int k = 0; k < 128 * 128; ++k) {
    const float x = static_cast<float>(k) / 128.0f;  // exact
    agree(bits(x));
    agree(bits(-x));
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

// Whole rows through the report's row renderer, against fixfld field by
// field (the plain form of a row): the form the report calls, its scalar
// form and, where the machine has AVX2, its vector form on its own. The
// vector form renders four fields at a time and passes a group to the
// scalar code when any of its values leaves the fixed layout, so the rows
// put such values at every position, in rows of every length and with
// strides, over the values whose rounding decides the digits or the layout.
namespace {

struct row_form {
  const char* name;
  int w, d;
  void (*render)(const float*, int, int, char*);
};

const std::vector<row_form>& row_forms() {
  static const std::vector<row_form> forms = [] {
    std::vector<row_form> f = {{"fixrow", 8, 4, orbset::fixrow<8, 4>},
                               {"fixrow", 6, 2, orbset::fixrow<6, 2>},
                               {"scalar", 8, 4, orbset::detail::fixrow_scalar<8, 4>},
                               {"scalar", 6, 2, orbset::detail::fixrow_scalar<6, 2>}};
#if !ORBSET_PORTABLE  // the portable build has no AVX2 form
    if (orbset::detail::row_avx2_available()) {
      f.push_back({"avx2", 8, 4, orbset::detail::fixrow_avx2<8, 4>});
      f.push_back({"avx2", 6, 2, orbset::detail::fixrow_avx2<6, 2>});
    }
#endif
    return f;
  }();
  return forms;
}

constexpr int longest_row = 32;

// The n values at x, x + stride, ... through the form and through fixfld:
// empty when the texts agree and nothing was written past the row, else
// what differs.
std::string row_fault(const row_form& f, const float* x, int n, int stride) {
  char got[longest_row * 8 + 32], want[longest_row * 8];
  std::memset(got, '#', sizeof got);
  f.render(x, n, stride, got);
  for (int i = 0; i < n; ++i) fixfld(x[i * stride], f.w, f.d, want + i * f.w);
  const auto row = [&] {
    return std::string(f.name) + " (" + std::to_string(f.w) + "," + std::to_string(f.d) +
           ") n=" + std::to_string(n) + " stride=" + std::to_string(stride);
  };
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i * f.w), w = static_cast<std::size_t>(f.w);
    if (std::memcmp(got + at, want + at, w) != 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", bits(x[i * stride]));
      return row() + ": field " + std::to_string(i) + " of bits " + hex + " is \"" +
             std::string(got + at, w) + "\", want \"" + std::string(want + at, w) + "\"";
    }
  }
  for (std::size_t k = static_cast<std::size_t>(n * f.w); k < sizeof got; ++k)
    if (got[k] != '#') return row() + ": wrote past the row";
  return {};
}

// A row's values in storage of exactly its size, so that the sanitizers see
// any read past its last value. The entries the stride skips hold a value of
// the fixed layout that no test row has, so that a group that read one would
// show it instead of passing to the scalar code.
class row_values {
 public:
  row_values(int n, int stride)
      : n_(n), stride_(stride), v_(static_cast<std::size_t>((n - 1) * stride + 1), 66.0625f) {}
  float& operator[](int i) { return v_[static_cast<std::size_t>(i * stride_)]; }
  std::string fault(const row_form& f) const { return row_fault(f, v_.data(), n_, stride_); }

 private:
  int n_, stride_;
  std::vector<float> v_;
};

// Counts faults, reporting the first few.
struct fault_count {
  int count = 0;
  void operator()(const std::string& fault) {
    if (!fault.empty() && ++count <= 20) ADD_FAILURE() << fault;
  }
};

// Rows of 1 to 25 values with one edge value among values of the layout at
// every position, and rows made of edge values only from every starting
// point of the table, where groups that fall back sit next to groups that
// do not. The edges, for both shapes: the floats on either side of the
// roundings up to 1, 10 and 100 and of half the last decimal (the comments
// give the exact values' leading digits), ties at the last decimal, zeros
// and subnormals of both signs, the magnitudes where a rendering's shift is
// cut short (near 2^-40, 2^-18, 128 and 256), the floats around 2^23, and
// values beyond the layout.
TEST(fixrow, edge_values_at_every_position_of_rows_of_every_length) {
  const float inf = std::numeric_limits<float>::infinity();
  const float edges[] = {
      0x1.fff972p-1f, 0x1.fff974p-1f, -0x1.fff974p-1f,     // 0.99994999.., 0.99995005..
      0x1.3fff96p+3f, -0x1.3fff98p+3f,                     // 9.99994945.., 9.99995040..
      0x1.8ffff2p+6f, -0x1.8ffff2p+6f, 0x1.8ffff4p+6f,     // 99.99994659.., 99.99995422..
      -0x1.8ffff4p+6f, 100.0f, -100.0f, 1000.0f, -999.99f,
      0x1.a36e2ep-15f, -0x1.a36e30p-15f,                   // 0.0000499999.., 0.0000500000..
      0.03125f, -0.09375f, 2.15625f, 99.96875f,            // ties at the fourth decimal
      0x1.fd70a2p-1f, -0x1.fd70a4p-1f,                     // 0.99499994.., 0.99500000..
      0x1.3fd70ap+3f, -0x1.3fd70cp+3f,                     // 9.99499988.., 9.99500083..
      0x1.8ffae0p+6f, 0x1.8ffae2p+6f, -0x1.8ffae2p+6f,     // 99.99499511.., 99.99500274..
      -0x1.47ae14p-8f, 0x1.47ae16p-8f,                     // 0.00499999.., 0.00500000..
      0.125f, -0.375f, 9.625f, -99.125f, 99.875f,          // ties at the second decimal
      0.0f, -0.0f, 0x1p-149f, -0x1p-149f, 0x1.fffffcp-127f, -0x1p-126f,
      0x1.fffffep-41f, -0x1p-40f, 1e-30f, 0x1.fffffep-19f, -0x1p-18f,
      0x1.fffffep+6f, -128.0f, 0x1.fffffep+7f, 256.0f, 0x1.fffffep+22f, -0x1.fffffep+22f, 0x1p+23f, -0x1p+23f, 1e38f,
      std::numeric_limits<float>::max(), inf, -inf,
      from_bits(0x7FC00000u), from_bits(0xFFC00000u), from_bits(0x7F800001u),
  };
  const float fill[] = {0.5f, -0.7071f, 12.25f, -3.0f, 0.0f, 1e-3f, -42.4242f, 7.0f};
  constexpr int n_edges = static_cast<int>(std::size(edges));
  fault_count faults;
  for (const row_form& f : row_forms())
    for (int n = 1; n <= 25; ++n)
      for (int stride : {1, 3}) {
        row_values x(n, stride);
        for (float e : edges)
          for (int p = 0; p < n; ++p) {
            for (int i = 0; i < n; ++i) x[i] = fill[i % 8];
            x[p] = e;
            faults(x.fault(f));
          }
        for (int first = 0; first < n_edges; ++first) {
          for (int i = 0; i < n; ++i) x[i] = edges[(first + i) % n_edges];
          faults(x.fault(f));
        }
      }
  EXPECT_EQ(faults.count, 0);
}

// Every rounded value the fixed layout holds, of both signs: for r below
// 100 * 10^D (and a little past it, into the values that fall back) the float
// nearest r / 10^D lies within half a spacing, at most 2^-18, of it, far less
// than half the last decimal, so its field shows the digits of r. Then every
// multiple of 1/128 below 128, among them all the ties of both shapes. In
// rows of 15, which end in a group that overlaps the one before.
TEST(fixrow, every_value_of_the_fixed_layout_and_every_tie) {
  fault_count faults;
  for (const row_form& f : row_forms()) {
    const int scale = f.d == 4 ? 10000 : 100;
    row_values x(15, 1);
    int filled = 0;
    const auto put = [&](float v) {
      x[filled++] = v;
      if (filled == 15) {
        faults(x.fault(f));
        filled = 0;
      }
    };
    for (int r = 0; r < 101 * scale && faults.count < 20; ++r) {
      const float v = static_cast<float>(r) / static_cast<float>(scale);
      put(v);
      put(-v);
    }
    for (int k = 0; k < 128 * 128; ++k) {
      const float v = static_cast<float>(k) / 128.0f;  // exact
      put(v);
      put(-v);
    }
  }
  EXPECT_EQ(faults.count, 0);
}

// Random rows of 1 to 25 values with strides 1 to 4: a quarter of the values
// any bit pattern, half of them of magnitudes from 2^-20 to 2^7 (the report's
// common values), a quarter from 2^-27 to 2^33, where the shift is cut and
// the layout ends.
TEST(fixrow, random_rows_agree_with_fixfld) {
  std::mt19937 gen(4711);
  fault_count faults;
  for (const row_form& f : row_forms())
    for (int row = 0; row < 150000 && faults.count < 20; ++row) {
      const int n = 1 + static_cast<int>(gen() % 25), stride = 1 + static_cast<int>(gen() % 4);
      row_values x(n, stride);
      for (int i = 0; i < n; ++i) {
        auto b = static_cast<std::uint32_t>(gen());
        switch (gen() % 4) {
          case 0: break;
          case 3: b = (b & 0x807FFFFFu) | (static_cast<std::uint32_t>(100 + gen() % 61) << 23); break;
          default: b = (b & 0x807FFFFFu) | (static_cast<std::uint32_t>(107 + gen() % 28) << 23); break;
        }
        x[i] = from_bits(b);
      }
      faults(x.fault(f));
    }
  EXPECT_EQ(faults.count, 0);
}

// Subnormals, infinities, NaNs (a signalling one among them) and the largest
// float, in groups that stay in the layout and groups that fall back.
TEST(fixrow, raises_no_floating_point_flag_even_with_traps_enabled) {
  const float x[] = {0.1f, -0.0f, from_bits(0x00000001u), 1e-30f,
                     from_bits(0x807FFFFFu), 0x1.fffffep-41f, -7.5f, 99.99f,
                     from_bits(0x7F800001u), from_bits(0x7FC00000u), from_bits(0xFF800000u),
                     std::numeric_limits<float>::max(), 3.0f, 1e5f};
  constexpr int n = static_cast<int>(std::size(x));
  std::vector<std::string> want, got;
  for (const row_form& f : row_forms()) {
    char text[n * 8];
    for (int i = 0; i < n; ++i) fixfld(x[i], f.w, f.d, text + i * f.w);
    want.emplace_back(text, static_cast<std::size_t>(n * f.w));
  }
  unsigned flags = 0;
  orbset::fpsetup();
  {
    const orbset::sse_traps traps;
    for (const row_form& f : row_forms()) {
      char text[n * 8];
      f.render(x, n, 1, text);
      got.emplace_back(text, static_cast<std::size_t>(n * f.w));
    }
    flags = orbset::fpflags();
  }
  orbset::fpquiet();
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(got, want);
}

}  // namespace
