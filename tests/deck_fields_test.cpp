// The grammar of the deck's numeric fields: which texts an integer field and a
// real field accept, and the exact value each gives, through the plain form
// of the reading and through its fast form, which is also held to the plain
// one bit for bit across millions of texts. Reals are compared by their
// 32-bit pattern, so that the sign of a zero and the kind of NaN count.
#include "run/engine/deck/deck_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "run/engine/deck/deck_fields_fast.hpp"

namespace {

using orbset::bits;
using orbset::intval;
using orbset::realval;
using orbset::realval_fast;
using orbset::short_decimal;

// The run reports and traps on every flag but inexact, which the plain
// form's library conversion may raise for a value it rounds.
constexpr unsigned reported_flags = ~static_cast<unsigned>(orbset::fp_inexact);

constexpr std::uint32_t bad = 0xDEADBEEFu;  // marks a field that must be refused

struct real_case {
  std::string text;
  std::uint32_t bits;  // pattern of the value read, or `bad`
};

// Each text through both forms.
void check_reals(const std::vector<real_case>& table) {
  const struct {
    const char* name;
    bool (*read)(const char*, int, float&);
  } forms[] = {{"plain", realval}, {"fast", realval_fast}};
  for (const auto& c : table)
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(form.name) + " field \"" + c.text + "\"");
      float v = 0.0f;
      const bool ok = form.read(c.text.data(), static_cast<int>(c.text.size()), v);
      if (c.bits == bad) {
        EXPECT_FALSE(ok);
      } else {
        ASSERT_TRUE(ok);
        EXPECT_EQ(bits(v), c.bits) << std::hex << bits(v);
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
      // The ends of an int; past them the field is bad.
      {"2147483647", true, 2147483647},  {"-2147483648", true, -2147483647 - 1},
      {"0000000000012", true, 12},       {"2147483648", false, 0},
      {"-2147483649", false, 0},         {"99999999999", false, 0},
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
      {"1-40", 0x000116C2u},  // 71362.38 spacings of the smallest subnormal
  });
}

// The boundaries from exact values: beyond (2^25 - 1) * 2^103 =
// 3.40282356779733661637...E38, halfway between the largest finite value and
// 2^128, values become infinity; below 2^-150 = 7.00649232162408535...E-46,
// half the smallest subnormal, they become zero; the largest subnormal plus
// half its spacing is (2^24 - 1) * 2^-150 = 1.17549428075736429172...E-38.
// Sixteen significant digits either side of each, in 19 characters.
TEST(realval, the_ends_of_the_range_and_of_the_subnormals) {
  check_reals({
      {"3402823567797336E23", 0x7F7FFFFFu},   {"3402823567797337E23", pinf},
      {"-3402823567797336E23", bad},          // twenty characters
      {"-340282356779733E24", 0xFF7FFFFFu},   {"-340282356779734E24", ninf},
      {"7006492321624085-61", pzero},         {"7006492321624086-61", 0x00000001u},
      {"-700649232162408-60", nzero},         {"-700649232162409-60", 0x80000001u},
      {"1175494280757364-53", 0x007FFFFFu},   {"1175494280757365-53", 0x00800000u},
      {"11754942E-45", 0x007FFFFFu},          {"117549435E-46", 0x00800000u},
      {"21E-46", 0x00000001u},                {"22E-46", 0x00000002u},
  });
}

// Exact ties go to the even neighbour: 2^24 + 1 and + 3 (spacing 2), 9E9 =
// 8789062.5 * 2^10 down and 3E10 = 14648437.5 * 2^11 up; 2^14 + 2^-10 and
// 2^14 + 3 * 2^-10 (spacing 2^-9) down and up.
TEST(realval, exact_ties_go_to_the_even_neighbour) {
  check_reals({
      {"16777217E0", 0x4B800000u},       {"16777219E0", 0x4B800002u},
      {"-1677721.9E1", 0xCB800002u},     {"9E9", 0x50061C46u},
      {"3E10", 0x50DF8476u},             {"16384.0009765625", 0x46800000u},
      {"16384.0029296875", 0x46800002u}, {"8388608.5", 0x4B000000u},
      {"8388609.5", 0x4B000002u},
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

// The character after the field would change the verdict or the value, so
// a form that read it shows. "   1.X" would pass the fast form's test of
// five characters.
TEST(realval, reads_no_character_beyond_the_field) {
  for (auto read : {realval, realval_fast}) {
    float v = 0.0f;
    ASSERT_TRUE(read("1.5X", 3, v));
    EXPECT_EQ(bits(v), 0x3FC00000u);
    ASSERT_TRUE(read("1E2.", 3, v));
    EXPECT_EQ(bits(v), hundred);
    ASSERT_TRUE(read("infX", 3, v));
    EXPECT_EQ(bits(v), pinf);
    ASSERT_TRUE(read("   1.", 4, v));
    EXPECT_EQ(bits(v), one);
    ASSERT_TRUE(read("  0.5", 4, v));
    EXPECT_EQ(bits(v), pzero);
    EXPECT_FALSE(read("1E2", 2, v));    // the letter alone ends the field
    EXPECT_FALSE(read("nan()", 4, v));  // the closing parenthesis lies outside
    EXPECT_FALSE(read("-1-2", 3, v));
    EXPECT_FALSE(read("inf", 2, v));  // "in" is not a word
    EXPECT_FALSE(read("-nan", 3, v));
  }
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

// Values beyond the range at both ends, subnormals, words, zeros, a value
// that rounds, through both forms, with overflow, underflow and division by
// zero trapping as in a run, in the x87 unit and in SSE.
TEST(realval, raises_no_reported_floating_point_flag_even_with_traps_enabled) {
  const char* fields[] = {"1E99", "-1E99", "1-99",  "-1-45", "34E37", "0.1",  "1-40",
                          "inf",  "-nan",  "-0.",   "-.25",  "1.05",  "1E-38"};
  constexpr std::size_t n = std::size(fields);
  float plain[n] = {}, fast[n] = {};
  bool ok = true;
  unsigned flags = 0;
  orbset::fpsetup();
  {
    const orbset::sse_traps traps;
    for (std::size_t i = 0; i < n; ++i) {
      const int len = static_cast<int>(std::char_traits<char>::length(fields[i]));
      ok = realval(fields[i], len, plain[i]) && realval_fast(fields[i], len, fast[i]) && ok;
    }
    flags = orbset::fpflags();
  }
  orbset::fpquiet();
  EXPECT_TRUE(ok);
  EXPECT_EQ(flags & reported_flags, 0u) << std::hex << flags;
  EXPECT_EQ(bits(plain[6]), 0x000116C2u);   // 1E-40: 71362.38 spacings
  EXPECT_EQ(bits(plain[12]), 0x006CE3EEu);  // 1E-38: 7136238.46 spacings
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(bits(fast[i]), bits(plain[i])) << fields[i];
}

// A plain decimal of up to eight characters (blanks, sign, digits, one
// point, blanks) takes the fast form's shortcut; one character more, a blank
// inside, an exponent or a word goes to the plain form. Both must give the
// same pattern, here worked out from the exact values: 12345678 and 1234567
// are below 2^24 and exact; 16777217 = 2^24 + 1 and 33554431 = 2^25 - 1 are
// ties, to 2^24 and (the even neighbour) up to 2^25; 99999999 rounds to
// 10^8 = 4CBEBC20.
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

// The fast form is held to the plain one. Every text of up to five
// characters (a field's width) over characters of every kind the grammar
// tells apart, every five-character text of digits, point, minus and blank,
// then random texts of one to twelve characters across the eight-character
// edge of the shortcut, half of them built as plain decimals (blanks, a
// sign, digits around a point, blanks) and half of characters at random:
// the same verdict and, when good, the same pattern.
TEST(realval_fast, agrees_with_the_plain_form) {
  orbset::fpquiet();
  int failures = 0;
  std::string text;
  auto check = [&] {
    float fast = 0.0f, plain = 0.0f;
    const int len = static_cast<int>(text.size());
    const bool a = realval_fast(text.data(), len, fast);
    const bool b = realval(text.data(), len, plain);
    if ((a != b || (a && bits(fast) != bits(plain))) && ++failures <= 20)
      ADD_FAILURE() << "field \"" << text << "\": fast " << a << " " << std::hex << bits(fast)
                    << ", plain " << b << " " << bits(plain);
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
  EXPECT_EQ(failures, 0);
}

// The text of digits * 10^-places, as a field would hold it.
std::string decimal_text(bool neg, std::uint32_t digits, int places) {
  std::string t = std::to_string(digits);
  if (places > 0) {
    if (t.size() <= static_cast<std::size_t>(places)) t.insert(0, static_cast<std::size_t>(places) + 1 - t.size(), '0');
    t.insert(t.size() - static_cast<std::size_t>(places), 1, '.');
  }
  return (neg ? "-" : "") + t;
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
    SCOPED_TRACE(decimal_text(r.neg, r.digits, r.places));
    EXPECT_EQ(bits(short_decimal(r.neg, r.digits, r.places)), r.bits)
        << std::hex << bits(short_decimal(r.neg, r.digits, r.places));
  }
}

// The plain form, on the same number as text, is the reference: every
// significand of up to five digits (a full field) with every number of
// places it can carry, then random significands of any width up to
// 2^32 - 1 with up to nine places, and the exact ties of x.5, x.25 and
// x.125 with their neighbours one unit either side, which random
// significands almost never hit. No flag may be raised.
TEST(short_decimal, agrees_with_the_plain_form) {
  orbset::fpquiet();
  int failures = 0;
  unsigned flags = 0;
  auto check = [&](bool neg, std::uint32_t digits, int places) {
    const std::string text = decimal_text(neg, digits, places);
    float want = 0.0f;
    ASSERT_TRUE(realval(text.data(), static_cast<int>(text.size()), want)) << text;
    orbset::fpquiet();
    const float got = short_decimal(neg, digits, places);
    flags |= orbset::fpflags();
    if (bits(got) != bits(want) && ++failures <= 20)
      ADD_FAILURE() << text << ": got " << std::hex << bits(got) << ", want " << bits(want);
  };
  for (std::uint32_t d = 0; d < 100000; ++d)
    for (int places = 0; places <= 5; ++places) check(d & 1, d, places);
  std::mt19937_64 gen(4111);
  for (int i = 0; i < 2000000; ++i) {
    const auto width = static_cast<int>(gen() % 32) + 1;
    const auto digits = static_cast<std::uint32_t>(gen() >> (64 - width));
    check(gen() & 1, digits, static_cast<int>(gen() % 10));
  }
  // With t odd in [2^24, 2^25), t / 2^k lies in [2^(24-k), 2^(25-k)), where
  // the spacing is 2^(1-k): it is a tie. Times 10^k it is t 5^k, an integer
  // below 2^32 for k up to 3.
  for (int k = 1; k <= 3; ++k)
    for (int i = 0; i < 100000; ++i) {
      const std::uint64_t t = (std::uint64_t{1} << 24) + 2 * (gen() % (std::uint64_t{1} << 23)) + 1;
      std::uint64_t m = t;
      for (int j = 0; j < k; ++j) m *= 5;
      for (std::uint64_t near : {m - 1, m, m + 1}) check(false, static_cast<std::uint32_t>(near), k);
    }
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(failures, 0);
}

}  // namespace
