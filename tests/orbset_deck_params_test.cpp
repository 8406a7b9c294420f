// The parameter sets and the five-column fields they are written into.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "orbset/deck.hpp"
#include "params.hpp"

namespace orbset::deck {
namespace {

TEST(Field, RightJustifiedShortestText) {
  const std::pair<double, const char*> rows[] = {
      {0, "   0."},    {-0.0, "   0."},  {1, "   1."},    {-1, "  -1."},   {2.5, "  2.5"},
      {0.51, " 0.51"}, {-0.45, "-0.45"}, {12.25, "12.25"}, {1e-5, "1e-05"}, {1234, "1234."},
  };
  for (auto [v, text] : rows) {
    auto f = field(v);
    ASSERT_TRUE(f) << v;
    EXPECT_EQ(*f, text) << v;
  }
  for (double v : {0.123456, -10.25, 12345.0, 1.0 / 3})
    EXPECT_FALSE(field(v)) << v;
}

// The library's card writer, which writes the decks, spells every value a
// parameter set can hold as field() does: each decimal of at most four
// digits at every scale within the normal 32-bit range (beyond it the
// writer spells the value the reader makes of the text: "inf", "0."), as
// the double a set holds
// and as the 32-bit value the deck holds.
TEST(Field, TheCardWriterSpellsSetValuesAlike) {
  int checked = 0;
  for (int exp = -37; exp <= 37; ++exp)
    for (int m = 1; m <= 9999; ++m)
      for (int sign : {1, -1}) {
        const std::string text = std::to_string(sign * m) + "e" + std::to_string(exp);
        const double v = std::strtod(text.c_str(), nullptr);
        const auto f = field(v);
        const double a = std::fabs(v);
        if (!f || a > std::numeric_limits<float>::max() || a < std::numeric_limits<float>::min()) continue;
        ++checked;
        const auto written = orbset::card_field(static_cast<float>(v));
        ASSERT_TRUE(written) << text;
        ASSERT_EQ(*written, *f) << text;
      }
  EXPECT_GT(checked, 40000);
}

// A decimal as written, without a leading "+", trailing zeros after the
// point, or a bare point: "0.60" and "0.6" are the same value.
std::string canonical(std::string s) {
  while (!s.empty() && s[0] == ' ') s.erase(0, 1);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

// Every h and k of the built-in sets goes into the deck as the very decimal
// the set's table writes.
TEST(BuiltinSets, EveryValueIsWrittenAsInTheTable) {
  for (const char* name : {"streitwieser", "van-catledge"}) {
    SCOPED_TRACE(name);
    auto set = builtin_set(name);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->name, name);
    std::istringstream text(builtin_text(name));
    int values = 0;
    for (std::string line; std::getline(text, line);) {
      std::istringstream w(line);
      std::string kind, a, b, num;
      w >> kind >> a;
      if (kind == "type") {
        w >> num;
        ASSERT_TRUE(set->type(a));
        EXPECT_EQ(canonical(*field(set->type(a)->h)), canonical(num)) << line;
      } else if (kind == "pair") {
        w >> b >> num;
        ASSERT_TRUE(set->k(a, b));
        EXPECT_EQ(canonical(*field(*set->k(a, b))), canonical(num)) << line;
        EXPECT_EQ(set->k(a, b), set->k(b, a));
      } else {
        continue;
      }
      ++values;
    }
    EXPECT_EQ(static_cast<std::size_t>(values), set->types.size() + set->pairs().size());
  }
}

TEST(BuiltinSets, TheTablesLandmarks) {
  auto s = builtin_set("streitwieser");
  auto v = builtin_set("van-catledge");
  ASSERT_TRUE(s && v);
  // The sheet's full Van-Catledge matrix: 13 types, 91 pairs, plus the four
  // types added with Streitwieser's values and their pairs to carbon, and
  // Derflinger and Lischka's C-I.
  EXPECT_EQ(v->pairs().size(), 91u + 4u + 1u);
  EXPECT_EQ(v->k("C", "I"), 0.19);
  EXPECT_EQ(s->k("C", "I"), 0.19);
  // The anions take the pairs of the one-electron O and N; the nitro group
  // in the Van-Catledge set its neutral form's N2-O1, in Streitwieser's
  // Julg's N-O group.
  EXPECT_EQ(v->k("C", "O-"), 1.06);
  EXPECT_EQ(s->k("C", "N-"), 1.0);
  EXPECT_EQ(v->k("Nx", "Ox"), 1.13);
  EXPECT_EQ(v->k("C", "Nx"), 0.89);
  EXPECT_EQ(s->k("Nx", "Ox"), 0.9);
  EXPECT_EQ(s->k("C", "Nx"), 0.6);
  EXPECT_EQ(s->type("Nx")->h, 1.7);
  EXPECT_EQ(s->type("Ox")->h, 0.4);
  EXPECT_EQ(v->k("S1", "S2"), 0.58);
  EXPECT_EQ(v->k("Cl", "N2"), 0.80);
  EXPECT_FALSE(s->k("N1", "N1"));
  EXPECT_EQ(s->k("N2", "B"), 0.8);
  // Carbocation and carbanion centres take the pairs of carbon.
  EXPECT_EQ(v->k("C+", "N1"), 1.02);
  EXPECT_EQ(v->k("C-", "C+"), 1.0);
  EXPECT_EQ(s->type("C-")->electrons, 2);
  EXPECT_EQ(s->type("C+")->electrons, 0);
  EXPECT_FALSE(builtin_set("rauk"));
}

}  // namespace
}  // namespace orbset::deck
