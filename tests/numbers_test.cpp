// The grammar of the deck's numeric fields: which texts an integer field and a
// real field accept, and the exact value each gives. Reals are compared by
// their 32-bit pattern, so that the sign of a zero and the kind of NaN count.
#include "run/deck/deck_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/fpenv.hpp"

namespace {

using orbset::intval;
using orbset::realval;
using orbset::realval_general;

constexpr std::uint32_t bad = 0xDEADBEEFu;  // marks a field that must be refused

struct real_case {
  std::string text;
  std::uint32_t bits;  // pattern of the value read, or `bad`
};

void check_reals(const std::vector<real_case>& table) {
  for (const auto& c : table) {
    SCOPED_TRACE("field \"" + c.text + "\"");
    float v = 0.0f;
    const bool ok = realval(c.text.data(), static_cast<int>(c.text.size()), v);
    if (c.bits == bad) {
      EXPECT_FALSE(ok);
    } else {
      ASSERT_TRUE(ok);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(v), c.bits) << std::hex << std::bit_cast<std::uint32_t>(v);
    }
  }
}

// Patterns used below, worked out from the IEEE layout: 1 = 3F800000,
// 0.5 = 3F000000, 1.5 = 3FC00000, 5 = 40A00000, 12 = 41400000, 100 = 42C80000,
// 0.01 rounds to 3C23D70A, 0.1 to 3DCCCCCD.
constexpr std::uint32_t one = 0x3F800000u, pzero = 0x00000000u, nzero = 0x80000000u;
constexpr std::uint32_t hundred = 0x42C80000u, hundredth = 0x3C23D70Au;
constexpr std::uint32_t pinf = 0x7F800000u, ninf = 0xFF800000u;
constexpr std::uint32_t pnan = 0x7FC00000u, nnan = 0xFFC00000u;

TEST(intval, reads_digits_with_blanks_anywhere_and_an_optional_sign) {
  struct row {
    std::string text;
    bool ok;
    int value;
  };
  const std::vector<row> table = {
      {"", true, 0},     {"   ", true, 0},    {"2", true, 2},     {"  2", true, 2},
      {"2  ", true, 2},  {"2 2", true, 22},   {" 1 ", true, 1},   {"123", true, 123},
      {"999", true, 999}, {"-99", true, -99}, {" -1", true, -1},  {"+5", true, 5},
      {"- 1", true, -1}, {"-0", true, 0},     {"-  ", true, 0},   {"+  ", true, 0},
      {"007", true, 7},
      // A sign that ends the field is bad, wherever it stands.
      {"-", false, 0},   {"+", false, 0},     {"  -", false, 0},  {" +", false, 0},
      // Nothing but digits and blanks may follow the sign.
      {"1-", false, 0},  {"--1", false, 0},   {"+-1", false, 0},  {"1 +", false, 0},
      {"1.", false, 0},  {".", false, 0},     {"1.0", false, 0},  {"1e2", false, 0},
      {"a", false, 0},   {"\t1", false, 0},   {"1\t", false, 0},  {"0x1", false, 0},
  };
  for (const auto& r : table) {
    SCOPED_TRACE("field \"" + r.text + "\"");
    int v = 12345;
    const bool ok = intval(r.text.data(), static_cast<int>(r.text.size()), v);
    EXPECT_EQ(ok, r.ok);
    if (r.ok && ok) {
      EXPECT_EQ(v, r.value);
    }
  }
}

TEST(intval, reads_no_character_beyond_the_field) {
  int v = 0;
  ASSERT_TRUE(intval("12X", 2, v));
  EXPECT_EQ(v, 12);
  ASSERT_TRUE(intval("-7.", 2, v));
  EXPECT_EQ(v, -7);
  EXPECT_FALSE(intval("-7.", 1, v));  // the sign alone
}

TEST(realval, blank_and_signed_fields_and_the_significand) {
  check_reals({
      {"", pzero},
      {"     ", pzero},
      {"1", one},  // no implied decimal places
      {"    1", one},
      {"1    ", one},
      {"1 2", 0x41400000u},
      {" 1 2 ", 0x41400000u},
      {".5", 0x3F000000u},
      {"5.", 0x40A00000u},
      {"+1.5", 0x3FC00000u},
      {"-1.5", 0xBFC00000u},
      {"- 1", 0xBF800000u},  // blanks after the sign are skipped
      {"1 . 5", 0x3FC00000u},
      {"00.10", 0x3DCCCCCDu},
      // A sign with nothing after it is positive zero, not negative zero...
      {"-", pzero},
      {"+", pzero},
      {"-    ", pzero},
      // ...but a minus sign before a zero significand is negative zero.
      {"-0.", nzero},
      {"-0", nzero},
      {"-.", nzero},
      {"-E5", nzero},
      {"-0E99", nzero},
      // A significand without a digit counts as zero.
      {".", pzero},
      {"E5", pzero},
      {".E5", pzero},
      // A decimal point may appear only once.
      {"1.2.3", bad},
      {"1..2", bad},
      {"..", bad},
      {"1.2E.", bad},
      // Anything but digits, one point, blanks, exponent letters and signs.
      {"1\t2", bad},
      {"\t1", bad},
      {"1x", bad},
      {"A", bad},
      {"1/2", bad},
      {"#", bad},
  });
}

TEST(realval, exponent_letters_and_the_sign_that_opens_an_exponent) {
  check_reals({
      {"1E2", hundred},   {"1e2", hundred},     {"1D2", hundred},  {"1d2", hundred},
      {"1Q2", hundred},   {"1q2", hundred},     {"1D0", one},      {"1q0", one},
      {"1E+2", hundred},  {"1.+2", hundred},    {"1+2", hundred},  {"1E 2", hundred},
      {"1 E2", hundred},  {"1E +2", hundred},   {"1E+ 2", hundred}, {"1E2 ", hundred},
      {"1-2", hundredth}, {"1.E-2", hundredth}, {"1- 2", hundredth}, {"10E-3", hundredth},
      {"1E-1", 0x3DCCCCCDu},
      // After the sign of the exponent, blanks without a digit give exponent 0.
      {"1E-  ", one},     {"1E- ", one},        {"1+ ", one},      {"1E+ ", one},
      // A letter or a sign with nothing after it is bad; so is a bare letter.
      {"1E", bad},        {"1E ", bad},         {"1E   ", bad},    {"1E+", bad},
      {"1E-", bad},       {"1+", bad},          {"1-", bad},       {"E", bad},
      {"-E", bad},        {"1.-", bad},
      // Only digits and blanks after the exponent's sign.
      {"1EE2", bad},      {"1ED2", bad},        {"1E+-2", bad},    {"1E--2", bad},
      {"1E2.", bad},      {"1E.2", bad},        {"1E2+", bad},     {"1+2-3", bad},
      {"1E2E", bad},      {"1E2x", bad},        {"1E\t2", bad},
      // A second sign in the significand position opens the exponent of a
      // zero significand: the value is zero with the field's sign.
      {"--1", nzero},     {"+-1", pzero},
  });
}

TEST(realval, magnitude_beyond_the_range_gives_infinity_or_zero_of_its_sign) {
  check_reals({
      {"34E37", 0x7F7FC99Eu},  // 3.39999995E38
      {"35E37", pinf},
      {"-35E3", 0xC708B800u},  // -35000
      {"1E99", pinf},
      {"-1E99", ninf},
      {"1E-99", pzero},
      {"1-99", pzero},
      {"-1-99", nzero},
      {"1-45", 0x00000001u},  // nearest is the smallest subnormal
      {"7-46", pzero},        // below half of it
  });
}

TEST(realval, word_forms_inf_and_nan) {
  check_reals({
      {"inf", pinf},     {"INF", pinf},     {"Inf", pinf},     {"iNf", pinf},
      {"+inf", pinf},    {"-inf", ninf},    {"- inf", ninf},   {"  inf", pinf},
      {"inf  ", pinf},   {"-INF ", ninf},
      {"nan", pnan},     {"NaN", pnan},     {"nAN", pnan},     {"-nan", nnan},
      {"+nan", pnan},    {"-NAN ", nnan},   {"nan()", pnan},   {"  NaN", pnan},
      // Once a blank has followed the word, letters and digits are passed over.
      {"inf x", pinf},   {"inf 1", pinf},   {"nan a", pnan},   {"nan 9z", pnan},
      {"inf  Q", pinf},
      // Directly after the word only blanks, or "()" after nan.
      {"infx", bad},     {"inf1", bad},     {"nanx", bad},     {"inf()", bad},
      {"nan(", bad},     {"nan)", bad},     {"nan(x", bad},    {"nan( ", bad},
      {"nan()x", bad},   {"nan ()", bad},
      // Other characters after the blank are not passed over.
      {"inf .", bad},    {"inf -", bad},    {"nan (", bad},    {"inf \t", bad},
      // Other text beginning with I or N.
      {"infin", bad},    {"nano", bad},     {"ina", bad},      {"nil", bad},
      {"in", bad},       {"n", bad},        {"-in", bad},      {"1inf", bad},
      {"i", bad},
  });
}

TEST(realval, reads_no_character_beyond_the_field) {
  float v = 0.0f;
  ASSERT_TRUE(realval("1.5X", 3, v));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(v), 0x3FC00000u);
  ASSERT_TRUE(realval("1E2.", 3, v));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(v), hundred);
  ASSERT_TRUE(realval("infX", 3, v));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(v), pinf);
  EXPECT_FALSE(realval("1E2", 2, v));    // the letter alone ends the field
  EXPECT_FALSE(realval("nan()", 4, v));  // the closing parenthesis lies outside
  EXPECT_FALSE(realval("-1-2", 3, v));
  EXPECT_FALSE(realval("inf", 2, v));  // "in" is not a word
  EXPECT_FALSE(realval("-nan", 3, v));
}

// Longer than a deck field, but the reader takes texts up to 19 characters.
TEST(realval, long_exponents_give_infinity_or_zero) {
  check_reals({
      {"1E99999999999", pinf},
      {"-.1E-9999999999", nzero},
      {"9999999999E-9999", pzero},
      {"0E99999999999999", pzero},
  });
}

TEST(realval, raises_no_floating_point_flag_even_with_traps_enabled) {
  const char* fields[] = {"1E99", "-1E99", "1-99", "-1-45", "34E37", "0.1", "1-40", "inf", "-nan", "-0."};
  float out[std::size(fields)] = {};
  bool ok = true;
  // Overflow, underflow and division by zero trap here as in a run.
  orbset::fpsetup();
  for (std::size_t i = 0; i < std::size(fields); ++i)
    ok = realval(fields[i], static_cast<int>(std::char_traits<char>::length(fields[i])), out[i]) && ok;
  const unsigned flags = orbset::fpflags();
  orbset::fpquiet();
  EXPECT_TRUE(ok);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(out[6]), 0x000116C2u);  // 1E-40, a subnormal
}

// A plain decimal of up to eight characters (blanks, sign, digits, one
// point, blanks) takes a shortcut; one character more, a blank inside, an
// exponent or a word goes the general way. Both must give the same pattern,
// here worked out from the exact values: 12345678 and 1234567 are below 2^24
// and exact; 16777217 = 2^24 + 1 and 33554431 = 2^25 - 1 are ties, to 2^24
// and (the even neighbour) up to 2^25; 99999999 rounds to 10^8 = 4CBEBC20.
TEST(realval, plain_decimals_at_the_edges_of_eight_characters) {
  check_reals({
      {"   0.", pzero},
      {"   1.", one},
      {"  0.8", 0x3F4CCCCDu},
      {" 1.05", 0x3F866666u},
      {"-1.05", 0xBF866666u},
      {"+1.05", 0x3F866666u},
      {"-99.9", 0xC2C7CCCDu},
      {" -0. ", nzero},
      {"- 0.", nzero},   // a blank after the sign
      {"-", pzero},      // a sign alone
      {"+  ", pzero},
      {"-.", nzero},
      {" .  ", pzero},
      {"1", one},
      {"", pzero},
      {"12345678", 0x4B3C614Eu},
      {"-1234567", 0xC996B438u},
      {"16777217", 0x4B800000u},
      {"33554431", 0x4C000000u},
      {"99999999", 0x4CBEBC20u},
      {" 16777217", 0x4B800000u},   // nine characters
      {"-16777217", 0xCB800000u},
      {".1234567", 0x3DFCD6DEu},
      {"0.000001", 0x358637BDu},
      {"-.000001", 0xB58637BDu},
      {".0000001", 0x33D6BF95u},
      {"0.0000001", 0x33D6BF95u},  // nine characters
      {"9.999999", 0x411FFFFFu},
      {"1.       ", one},           // nine, blanks after
      {"1 2", 0x41400000u},          // a blank inside
      {"1. 5", 0x3FC00000u},
      {"1.5E0", 0x3FC00000u},
      {"1.5-1", 0x3E19999Au},        // 0.15
      {"1.5.", bad},
      {"1..", bad},
      {"1,5", bad},
      {"-1-", bad},
      {"1x", bad},
      {"\t1", bad},
  });
}

// The shortcut is held to the general reading. Every text of up to five
// characters (a field's width) over characters of every kind the grammar
// tells apart, every five-character text of digits, point, minus and blank,
// then random texts of one to twelve characters across the eight-character
// edge of the shortcut, half of them built as plain decimals (blanks, a
// sign, digits around a point, blanks) and half of characters at random:
// the same verdict and, when good, the same pattern. No floating-point flag
// may be raised on the way.
TEST(realval, agrees_with_the_general_reading) {
  orbset::fpquiet();
  int failures = 0;
  std::string text;
  auto check = [&] {
    float fast = 0.0f, general = 0.0f;
    const int len = static_cast<int>(text.size());
    const bool a = realval(text.data(), len, fast);
    const bool b = realval_general(text.data(), len, general);
    const auto x = std::bit_cast<std::uint32_t>(fast), y = std::bit_cast<std::uint32_t>(general);
    if ((a != b || (a && x != y)) && ++failures <= 20)
      ADD_FAILURE() << "field \"" << text << "\": " << a << " " << std::hex << x << ", general " << b
                    << " " << y;
  };
  // All texts of length n over an alphabet, by counting in its base.
  auto every = [&](const std::string& alphabet, int n) {
    const auto base = alphabet.size();
    std::size_t count = 1;
    for (int k = 0; k < n; ++k) count *= base;
    for (std::size_t code = 0; code < count; ++code) {
      text.clear();
      for (std::size_t c = code, k = 0; k < static_cast<std::size_t>(n); ++k, c /= base)
        text += alphabet[c % base];
      check();
    }
  };
  const std::string kinds = " 09.+-EdQinfa(),\t";
  for (int n = 0; n <= 5; ++n) every(kinds, n);
  every(" 0123456789.-", 5);

  std::mt19937_64 gen(5150);
  const std::string weighted = "     0000111123456789....--+E";
  auto some = [&](unsigned most) { return static_cast<std::size_t>(gen() % (most + 1)); };
  for (int i = 0; i < 1500000; ++i) {
    text.assign(some(2), ' ');
    text += "  -+"[gen() % 4];
    for (std::size_t k = some(9); k > 0; --k) text += static_cast<char>('0' + gen() % 10);
    if (gen() % 4) text += '.';
    for (std::size_t k = some(8); k > 0; --k) text += static_cast<char>('0' + gen() % 10);
    text.append(some(3), ' ');
    if (text.size() <= 12) check();
    text.assign(1 + some(11), ' ');
    for (char& c : text) c = weighted[gen() % weighted.size()];
    check();
  }
  EXPECT_EQ(orbset::fpflags(), 0u);
  EXPECT_EQ(failures, 0);
}

}  // namespace
