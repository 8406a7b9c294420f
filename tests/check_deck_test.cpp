// The checker against the program itself: on every deck, an error exactly
// when orbset stops short of its closing line, at the card and columns its
// error stop names; and a table of mistaken decks, each with the place,
// severity and key words the checker must give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "orbset-check/checks.hpp"

namespace fs = std::filesystem;
using orbset::check::check_deck;
using orbset::check::diagnostic;
using orbset::check::findings;
using orbset::check::severity;

namespace {

const diagnostic* first_error(const findings& f) {
  for (const diagnostic& d : f.all)
    if (d.sev == severity::error) return &d;
  return nullptr;
}

std::string listing(const findings& f) {
  std::string s;
  for (const diagnostic& d : f.all)
    s += std::to_string(d.line) + ":" + std::to_string(d.col) + "+" + std::to_string(d.len) + " " +
         (d.sev == severity::error ? "error" : d.sev == severity::warning ? "warning" : "note") + ": " + d.message +
         "\n";
  return s;
}

// The number after key in the program's place line, and the one after a
// dash that may follow it ("line 4", "columns 1-5"); false without key.
bool number_after(const std::string& text, const std::string& key, int& a, int& b) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return false;
  std::size_t end = 0;
  a = std::stoi(text.substr(at + key.size()), &end);
  const std::size_t dash = at + key.size() + end;
  b = dash < text.size() && text[dash] == '-' ? std::stoi(text.substr(dash + 1)) : a;
  return true;
}

// Holds the checker's verdict on the deck to orbset's outcome r.
void verdict_matches(const std::string& name, const std::string& deck, const orbset::test::result& r) {
  SCOPED_TRACE(name);
  const findings f = check_deck(deck);
  const bool stopped = r.status != 0;  // error stop (2) or signal end (-1)
  ASSERT_EQ(f.errors(), stopped) << "orbset: status " << r.status << " signal " << r.signal << "\n"
                                 << r.err << "checker:\n" << listing(f);
  if (r.status != 2) return;
  const diagnostic* e = first_error(f);
  int a = 0, b = 0;
  if (number_after(r.err, ", lines ", a, b)) {
    EXPECT_GE(e->line, a) << r.err << listing(f);
    EXPECT_LE(e->line, b) << r.err << listing(f);
  } else {
    ASSERT_TRUE(number_after(r.err, ", line ", a, b)) << r.err;
    EXPECT_EQ(e->line, a) << r.err << listing(f);
  }
  if (number_after(r.err, ", columns ", a, b)) {
    EXPECT_EQ(e->col, a) << r.err << listing(f);
    EXPECT_EQ(e->col + e->len - 1, b) << r.err << listing(f);
  } else if (number_after(r.err, ", column ", a, b)) {
    EXPECT_EQ(e->col, a) << r.err << listing(f);
    EXPECT_EQ(e->len, 1) << r.err << listing(f);
  }
}

// Runs orbset on the deck, holds the checker's verdict to its outcome and
// returns that.
orbset::test::result agrees(const std::string& name, const std::string& deck) {
  const auto r = orbset::test::run_deck(deck);
  verdict_matches(name, deck, r);
  return r;
}

// Decks of the corpus that run normally but hold a likely mistake on
// purpose: text past the last field, a number run across a field boundary,
// an order of 0 or below with cards after it, INF and NAN in the matrix,
// digits joined across blanks, a last card cut short by the end of the file.
const std::set<std::string> mistaken_on_purpose = {
    "blanks_in_fields.dat", "eof_mid_card.dat", "exponents.dat", "lone_cr_beyond_fields.dat",
    "long_row_lines.dat", "n_zero_ends.dat", "negative_n.dat", "word_forms.dat"};

TEST(CheckAgreesWithRun, CorpusAndExamples) {
  int decks = 0;
  std::vector<fs::path> files{fs::path(ORBSET_SOURCE_DIR) / "examples" / "ORBSET.DAT"};
  for (const auto& e : fs::directory_iterator(fs::path(ORBSET_SOURCE_DIR) / "fuzz" / "corpus"))
    files.push_back(e.path());
  for (const fs::path& p : files) {
    const std::string deck = orbset::test::read_file(p);
    const auto r = agrees(p.filename().string(), deck);
    ++decks;
    if (r.status == 0 && !mistaken_on_purpose.count(p.filename().string())) {
      const findings f = check_deck(deck);
      EXPECT_EQ(f.status(), 0) << p << "\n" << listing(f);
    }
  }
  EXPECT_GE(decks, 30);
}

struct mistake {
  const char* name;
  std::string deck;
  severity sev;
  int line, col;
  std::vector<const char*> words;  // each must stand in the message
};

const std::string butadiene = "BUTADIENE\n  4  4\n   0.\n   1.   0.\n   0.   1.   0.\n   0.   0.   1.   0.\n";
const std::string allyl = "ALLYL\n  3  3\n   0.\n   1.   0.\n   0.   1.   0.\n";

// Each deck and where its one mistake must be found. The places are
// counted by hand from the cards: a card is a line, a column is a byte.
const std::vector<mistake> mistakes = {
    {"tab in a matrix card", "T\n  2  2\n   0.\n\t  1.   0.\n", severity::error, 4, 1, {"TAB"}},
    {"tab in the order card", "T\n\t2  2\n   0.\n   1.   0.\n", severity::error, 2, 1, {"TAB"}},
    {"missing matrix card", "BUTADIENE\n  4  4\n   0.\n   1.   0.\n   0.   1.   0.\n" + allyl, severity::error, 6, 1,
     {"looks like a title", "matrix card missing"}},
    {"extra matrix card", butadiene + "   0.   0.   0.   1.\n" + allyl, severity::error, 8, 1,
     {"looks like a title", "one matrix card too many"}},
    {"blank line between blocks", butadiene + "\n" + allyl, severity::error, 8, 1, {"blank line between"}},
    {"one trailing blank line", butadiene + "\n", severity::error, 8, 1, {"end of file", "blank line"}},
    {"two blank lines before a block", butadiene + "\n\n" + allyl, severity::warning, 8, 1,
     {"deck ends here", "never read"}},
    {"order card missing", "TITLE ONE\nTITLE TWO\n  2  2\n   0.\n   1.   0.\n", severity::error, 2, 1,
     {"looks like a title", "order card missing"}},
    {"order above 20", "BIG\n 21  2\n", severity::error, 2, 1, {"21", "above 20"}},
    {"more electrons than 2n", "T\n  2  5\n   0.\n   1.   0.\n", severity::error, 2, 4, {"5 electrons", "at most 4"}},
    {"more electrons than one orbital holds", "T\n  1  3\n   0.\n", severity::error, 2, 4,
     {"3 electrons do not fit: the 1 orbital of this block holds at most 2"}},
    {"electrons in a negative block", "T\n -1  1\n", severity::error, 2, 4,
     {"1 electron does not fit: the 0 orbitals of this block hold at most 0"}},
    {"decimal point in the order", "T\n 2.  2\n", severity::error, 2, 1, {"decimal point"}},
    {"second decimal point", "T\n  1  2\n 1.2.\n", severity::error, 3, 1, {"second decimal point"}},
    {"exponent without digits", "T\n  1  2\n  1E \n", severity::error, 3, 1, {"exponent"}},
    {"letter in a number", "T\n  1  2\n 1.x0\n", severity::error, 3, 1, {"letter 'x'"}},
    {"end of file after a title", butadiene + "ALLYL\n", severity::error, 8, 1, {"end of file", "title card"}},
    {"end of file inside a block", "T\n  3  2\n   0.\n   1.   0.\n", severity::error, 5, 1,
     {"matrix card 3", "missing"}},
    {"NaN off the diagonal", "T\n  2  2\n   0.\n  NaN   0.\n", severity::error, 4, 1, {"not finite"}},
    {"overflow in the solver", "T\n  2  2\n   0.\n 1E30   0.\n", severity::error, 4, 1, {"SIGFPE", "overflow"}},
    {"scales too far apart for the solver", "T\n  2  2\n 1E10\n1E-10   0.\n", severity::error, 4, 1,
     {"SIGFPE", "underflow"}},
    {"underflow of a tiny element", "T\n  2  2\n   0.\n1E-40   0.\n", severity::error, 4, 1, {"underflow"}},
    {"number across two fields", "T\n  2  2\n   0.\n   1.0   0.\n", severity::warning, 4, 4,
     {"straddles columns 5 and 6"}},
    {"digits beyond the last field", "T\n  2  2\n   0.   1.\n   1.   0.\n", severity::warning, 3, 9,
     {"beyond column 5"}},
    {"electron count in columns 7-9", "T\n  2     2\n   0.\n   1.   0.\n", severity::warning, 2, 9,
     {"columns 7-9", "0 electrons"}},
    {"text after the order card's fields", "T\n  2  2 ETHYLENE\n   0.\n   1.   0.\n", severity::warning, 2, 8,
     {"beyond column 6"}},
    {"negative off-diagonal term", "T\n  2  2\n   0.\n  -1.   0.\n", severity::warning, 4, 1,
     {"negative off-diagonal", "beta = -1"}},
    {"negative terms counted", "T\n  3  2\n   0.\n  -1.   0.\n   0.  -1.   0.\n", severity::warning, 4, 1,
     {"1 more"}},
    {"six-column echo copied from a report", "T\n  2  2\n   0.00\n   0.80  0.00\n", severity::warning, 4, 1,
     {"six-column", "800"}},
    {"value joined across blanks", "T\n  2  2\n   0.\n   1. 8 00\n", severity::warning, 4, 6, {"read as 800"}},
    {"bond typed with a blank inside", "T\n  2  2\n   0.\n  1 0   0.\n", severity::warning, 4, 1, {"read as 10"}},
    {"order and electrons typed as free format", "T\n2 2\n", severity::error, 2, 1,
     {"\"2 2\" is read as 22", "fixed columns", "columns 4-6"}},
    {"last card cut before its fields", "T\n  2  2\n   0.\n   1.", severity::warning, 4, 6,
     {"ends inside matrix card 2", "cut short"}},
    {"last field cut by the end of the file", "T\n  3  3\n   0.\n   1.   0.\n   0.   1.   0", severity::warning,
     5, 15, {"ends inside matrix card 3"}},
    {"centres not connected", "T\n  4  4\n   0.\n   1.   0.\n   0.   0.   0.\n   0.   0.   1.   0.\n",
     severity::warning, 2, 1, {"not all connected", "centres 3, 4"}},
    {"bond below the threshold", "T\n  2  2\n   0.\n1.E-4   0.\n", severity::warning, 2, 1, {"not all connected"}},
    {"blank matrix card", "T\n  2  2\n\n   1.   0.\n", severity::warning, 3, 1, {"blank line", "matrix card 1"}},
    {"negative order", "T\n -2  0\nNEXT\n  1  2\n   3.\n", severity::warning, 2, 1, {"negative order"}},
    {"non-finite diagonal", "T\n  1  2\n  inf\n", severity::warning, 3, 1, {"not finite"}},
    {"order 0 before more blocks", "T\n  0  0\n" + allyl, severity::warning, 2, 1, {"order of 0", "never read"}},
};

TEST(CheckMistakes, FoundAtTheirPlace) {
  for (const mistake& m : mistakes) {
    SCOPED_TRACE(m.name);
    const findings f = check_deck(m.deck);
    bool found = false;
    for (const diagnostic& d : f.all) {
      if (d.sev != m.sev || d.line != m.line || d.col != m.col) continue;
      bool all = true;
      for (const char* w : m.words) all = all && d.message.find(w) != std::string::npos;
      found = found || all;
    }
    EXPECT_TRUE(found) << listing(f);
    EXPECT_EQ(f.status(), m.sev == severity::error ? 2 : 1) << listing(f);
    agrees(m.name, m.deck);
  }
}

// Decks that exercise the reading rules and run normally with nothing
// mistaken in them: none may draw a word from the checker.
TEST(CheckAgreesWithRun, ReadingRulesGiveNoWarning) {
  const std::vector<std::pair<const char*, std::string>> clean = {
      {"CR LF line ends", "T\r\n  2  2\r\n   0.\r\n   1.   0.\r\n"},
      {"no final line end", "T\n  2  2\n   0.\n   1.   0."},
      {"commas", "T\n2,2\n0.\n1.,0.\n"},
      {"short cards", "T\n  2  2\n   0.\n   1.\n"},
      {"a blank before the point", "T\n  2  2\n   0.\n  1 .   0.\n"},
      {"two blank lines at the end", "T\n  2  2\n   0.\n   1.   0.\n\n\n"},
      {"order 0 at the end", "T\n  2  2\n   0.\n   1.   0.\nEND\n  0\n"},
      {"full-width fields side by side", "T\n  2  2\n0.250\n1.0000.250\n"},
      {"exponent forms", "T\n  2  2\n  1E0\n  1D0 -2.5\n"},
      {"an odd electron count", "T\n  3  3\n   0.\n   1.   0.\n   0.   1.   0.\n"},
      {"heteroatom on the diagonal", "T\n  2  2\n  0.5\n  0.8   0.\n"},
      {"empty deck", ""},
  };
  for (const auto& [name, deck] : clean) {
    agrees(name, deck);
    const findings f = check_deck(deck);
    EXPECT_EQ(f.status(), 0) << name << "\n" << listing(f);
  }
}

}  // namespace
