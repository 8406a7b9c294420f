// How the reader takes a deck apart, seen in whole reports: the column layout
// of the order and matrix cards, where a card ends, what a title keeps, and
// how each value read is echoed. Last, the reader itself: a deck taken in
// place from a full buffer reads as one taken byte by byte.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e.hpp"
#include "run/engine/deck/deck.hpp"
#include "run/engine/failure.hpp"

namespace orbset::test {
namespace {

const std::string T = pad("T");

// The lines of the report's first block from its start line to its first
// order trace line.
lines first_block_head(const std::string& report, std::size_t count) {
  const lines all = report_lines(report);
  if (all.size() < 2 + count) return all;
  return lines(all.begin() + 2, all.begin() + 2 + static_cast<std::ptrdiff_t>(count));
}

std::string zeros(int k) {
  std::string row = " ";
  for (int j = 0; j < k; ++j) row += "  0.00";
  return row;
}

std::string trace(int n) {
  std::string s = std::to_string(n);
  return std::string(12 - s.size(), ' ') + s;
}

const std::string note_invalid =
    "Note: The following floating-point exceptions are signalling: IEEE_INVALID_FLAG\n";

// Order cards read as two fields of three columns; every later column is
// ignored. The matrix cards are empty lines, which read as rows of zeros.
TEST(DeckRules, OrderCardFields) {
  const struct {
    const char* card;
    const char* order;
    int n;
  } cases[] = {
      {"  2  2", "0ORDER = 2;    NO.OF ELECTS = 2", 2},
      {"2", "0ORDER = 2;    NO.OF ELECTS = 0", 2},  // a lone 2 in column 1, not 200
      {"1 1", "0ORDER =11;    NO.OF ELECTS = 0", 11},  // the blank is passed over
      {"2,3", "0ORDER = 2;    NO.OF ELECTS = 3", 2},
      {" 1,2", "0ORDER = 1;    NO.OF ELECTS = 2", 1},
      {"  1-  ", "0ORDER = 1;    NO.OF ELECTS = 0", 1},  // a sign and blanks read 0
      {" +1 +2", "0ORDER = 1;    NO.OF ELECTS = 2", 1},
      {"  1  2  7XYZ", "0ORDER = 1;    NO.OF ELECTS = 2", 1},
      {"  1  0\t", "0ORDER = 1;    NO.OF ELECTS = 0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const auto r = run_deck("T\n" + std::string(c.card) + "\n" + std::string(static_cast<std::size_t>(c.n), '\n'));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    lines want = heading("T", c.order);
    for (int i = 1; i <= c.n; ++i) want.push_back(zeros(i));
    want.push_back(trace(c.n));
    EXPECT_EQ(first_block_head(r.report, want.size()), want);
  }
}

// Values that the limits refuse show what was read in the refusal.
TEST(DeckRules, OrderCardValuesBeyondTheLimits) {
  const struct {
    const char* card;
    const char* why;
  } cases[] = {
      {"2 2", "Order 22 exceeds the capacity of 20 centres"},
      {"123456", "Order 123 exceeds the capacity of 20 centres"},
      {"  11 1", "Electron count 11 exceeds 2, two for each of the 1 orbitals"},
      {"  2456", "Electron count 456 exceeds 4, two for each of the 2 orbitals"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const auto r = run_deck("T\n" + std::string(c.card) + "\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, error_stop("while checking the order card of ORBSET.DAT, line 2", c.why));
    EXPECT_EQ(r.report, markers());
  }
}

// The title keeps the first 68 bytes of its card, whatever they are, and is
// filled up with blanks.
TEST(DeckRules, TitleCards) {
  const std::string seventy = std::string(66, 'x') + "YZ" + "!!";
  const struct {
    const char* name;
    std::string card;
    std::string title;
  } cases[] = {
      {"ten characters", "ABCDEFGHIJ", pad("ABCDEFGHIJ")},
      {"seventy characters", seventy, seventy.substr(0, 68)},
      {"empty", "", std::string(68, ' ')},
      {"leading blank", " BENZENE", pad(" BENZENE")},
      {"tab and comma", "A\tB,C", pad("A\tB,C")},
      {"byte-order mark", "\xEF\xBB\xBF" "BOM", pad("\xEF\xBB\xBF" "BOM")},
      {"control byte", "X\x1AY", pad("X\x1AY")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_deck(c.card + "\n  1  0\n   1.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.report, whole({one_centre(c.title, 0, "  1.00", " -1.0000", "    0.000000")}));
  }
}

// Matrix cards: fields of five columns, row i taking fields 1 to i. Each
// value is echoed in six columns with two decimals.
TEST(DeckRules, MatrixCardValuesEchoed) {
  const struct {
    const char* name;
    int n;
    std::string cards;
    lines echo;
    std::string err;
  } cases[] = {
      {"no implied decimals", 1, "    1\n", {"   1.00"}, ""},
      {"three-digit whole number", 1, "  125\n", {" 125.00"}, ""},
      {"blank inside a number", 1, "1 2\n", {"  12.00"}, ""},
      {"blanks around the point", 1, " 1 .5\n", {"   1.50"}, ""},
      {"point only", 1, "    .\n", {"   0.00"}, ""},
      {"negative zero", 1, "  -0.\n", {"  -0.00"}, ""},
      {"negative zero without point", 1, "   -0\n", {"  -0.00"}, ""},
      {"sign alone is positive zero", 1, "    -\n", {"   0.00"}, ""},
      {"exponent letter", 1, "  1E2\n", {" 100.00"}, ""},
      {"exponent opened by its sign", 1, " 1.+2\n", {" 100.00"}, ""},
      {"negative exponent by its sign", 1, "  1-2\n", {"   0.01"}, ""},
      {"exponent letter Q", 1, "  1q0\n", {"   1.00"}, ""},
      {"exponent letter D", 1, "1D0\n", {"   1.00"}, ""},
      {"exponent sign and blanks", 1, "1E-  \n", {"   1.00"}, ""},
      {"exponent without significand", 1, "   E5\n", {"   0.00"}, ""},
      {"tiny value is zero", 1, " 1-99\n", {"   0.00"}, ""},
      {"tiny negative value is negative zero", 1, "-1-99\n", {"  -0.00"}, ""},
      {"tie below goes to even", 1, "0.125\n", {"   0.12"}, ""},
      {"tie above goes to even", 1, "0.375\n", {"   0.38"}, ""},
      {"negative tie", 1, "-.625\n", {"  -0.62"}, ""},
      {"widest negative", 1, "-99.9\n", {" -99.90"}, ""},
      {"too wide negative", 1, "-100.\n", {" ******"}, ""},
      {"too wide positive", 1, "1000.\n", {" ******"}, ""},
      {"largest finite range", 1, "34E37\n", {" ******"}, ""},
      {"beyond the finite range", 1, "35E37\n", {"    Inf"}, ""},
      {"inf", 1, "  inf\n", {"    Inf"}, ""},
      {"-INF", 1, " -INF\n", {"   -Inf"}, ""},
      {"infinities on a diagonal", 2, "  Inf\n    0 -inf\n", {"    Inf", "   0.00  -Inf"}, ""},
      {"NaN", 1, "  NaN\n", {"    NaN"}, note_invalid},
      {"nan()", 1, "nan()\n", {"    NaN"}, note_invalid},
      {"NaN shows no sign", 1, " -nan\n", {"    NaN"}, note_invalid},
      {"short cards read zeros", 3, "   2.\n\n   1.\n",
       {"   2.00", "   0.00  0.00", "   1.00  0.00  0.00"}, ""},
      {"extra values ignored", 2, "   2.   9.   9.\n   0.   3.   9.   9.\n",
       {"   2.00", "   0.00  3.00"}, ""},
      {"comma ends a field", 2, "   0.\n1.,0.\n", {"   0.00", "   1.00  0.00"}, ""},
      {"comma first gives 0", 2, ",\n,   5\n", {"   0.00", "   0.00  5.00"}, ""},
      {"fields side by side", 2, "   3.\n   1.   2.\n", {"   3.00", "   1.00  2.00"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_deck("T\n  " + std::to_string(c.n) + "  0\n" + c.cards);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    lines want = heading("T", c.n, 0);
    want.insert(want.end(), c.echo.begin(), c.echo.end());
    want.push_back(trace(c.n));
    EXPECT_EQ(first_block_head(r.report, want.size()), want);
  }
}

// A block of one centre in full, from the value read to the population sum.
TEST(DeckRules, OneCentreBlocks) {
  const struct {
    const char* card;
    int ne;
    const char* echo;
    const char* energy;
    const char* total;
  } cases[] = {
      {"   1.", 2, "  1.00", " -1.0000", "   -2.000000"},
      {"  -0.", 2, " -0.00", "  0.0000", "    0.000000"},
      {"   0.", 1, "  0.00", " -0.0000", "    0.000000"},
      {"0.125", 0, "  0.12", " -0.1250", "    0.000000"},
      {"  inf", 2, "   Inf", "    -Inf", "   -Infinity"},
      {" -inf", 0, "  -Inf", "Infinity", "    0.000000"},
      {"34E37", 1, "******", "********", "************"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const auto r = run_deck("T\n  1  " + std::to_string(c.ne) + "\n" + c.card + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.report, whole({one_centre(T, c.ne, c.echo, c.energy, c.total)}));
  }
}

// CR LF line ends read exactly as LF ones: after a title, after the last
// field of a card, inside a field that the line end cuts short, and as the
// empty cards that end the deck.
TEST(DeckRules, CrLfReadsAsLf) {
  const std::string deck = "TEST\n  2  2\n   0.\n   1.\nTWO\n  1  1\n  -3.\n\n\n";
  std::string dos;
  for (char ch : deck) dos += ch == '\n' ? std::string("\r\n") : std::string(1, ch);

  const lines worked = worked_block();
  const std::string want =
      whole({worked, one_centre(pad("TWO"), 1, " -3.00", "  3.0000", "    3.000000")});
  for (const auto& d : {deck, dos}) {
    SCOPED_TRACE(d == deck ? "LF" : "CR LF");
    const auto r = run_deck(d);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.report, want);
  }
}

// A CR LF whose two bytes come from two reads of the deck: the reader takes
// the deck 64 KiB at a time, so the CR of the second title card is put at
// the last byte of the first read (the first title card is long, its bytes
// after column 68 being skipped).
TEST(DeckRules, CrLfAcrossReads) {
  const std::size_t cr_at = 65535;
  const std::string first_tail = "\r\n  1  2\r\n   1.\r\n";
  const std::string first_title = "PAD" + std::string(cr_at - 1 - first_tail.size() - 3, '.');
  const std::string deck = first_title + first_tail + "X\r\n  1  2\r\n   1.\r\n";
  ASSERT_EQ(deck.substr(cr_at, 2), "\r\n");
  ASSERT_EQ(deck[cr_at - 1], 'X');

  const auto r = run_deck(deck);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.report, whole({one_centre(first_title.substr(0, 68), 2, "  1.00", " -1.0000",
                                        "   -2.000000"),
                             one_centre(pad("X"), 2, "  1.00", " -1.0000", "   -2.000000")}));
}

// Where a card ends: a CR alone ends it only inside the columns being read,
// and then the next card begins right after the CR; beyond them it is skipped
// with the rest of the line. The last card needs no line end.
TEST(DeckRules, CardEnds) {
  const std::string sixty_eight = std::string(68, 'A');
  const lines five = one_centre(T, 2, "  5.00", " -5.0000", "  -10.000000");
  const lines next = one_centre(pad("NEXT"), 0, "  7.00", " -7.0000", "    0.000000");
  const struct {
    const char* name;
    std::string deck;
    std::string report;
  } cases[] = {
      {"CR inside the title", "AB\r  1  2\n   5.\n",
       whole({one_centre(pad("AB"), 2, "  5.00", " -5.0000", "  -10.000000")})},
      {"CR inside the electron field", "T\n  1\r   5.\n",
       whole({one_centre(T, 0, "  5.00", " -5.0000", "    0.000000")})},
      {"CR inside a matrix field", "T\n  1  2\n  5\rNEXT\n  1  0\n   7.\n", whole({five, next})},
      {"CR after the title columns", sixty_eight + "\rXX\n  1  2\n   5.\n",
       whole({one_centre(sixty_eight, 2, "  5.00", " -5.0000", "  -10.000000")})},
      {"CR after the order fields", "T\n  1  2 \rXX\n   5.\n", whole({five})},
      {"CR after the matrix fields", "T\n  1  2\n   5.\rXX\nNEXT\n  1  0\n   7.\n",
       whole({five, next})},
      {"last card without line end", "T\n  1  2\n   5.", whole({five})},
      {"last card cut short", "T\n  1  2\n  5", whole({five})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_deck(c.deck);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.report, c.report);
  }
}

// The reader finds a field, or a title, in place where its buffer holds
// the columns and the byte after them, and otherwise takes the deck byte by
// byte. Read from memory, a deck takes the first way on all but its last
// bytes; through a socket that yields one byte per read, the second way
// throughout. Random decks, with line ends (LF, CR LF, a CR alone) and
// commas inside and between fields, blank and short fields, bad values, and
// cards cut short or ending in commas at the end of the file, must read the
// same both ways: the same titles, numbers, values bit for bit and lines,
// and the same error stop. The number of matrix cards read after each order
// card is the number the deck was made with, not the order read, so that
// both readers are asked for the same cards whatever they read.
class trickle {
 public:
  explicit trickle(const std::string& bytes) {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fd_) != 0) fd_[0] = fd_[1] = -1;
    writer_ = std::thread([this, bytes] {
      for (const char c : bytes)
        if (send(fd_[0], &c, 1, MSG_NOSIGNAL) != 1) break;
      close(fd_[0]);
    });
  }
  ~trickle() {
    close(fd_[1]);  // a writer the reader left behind gets an error and ends
    writer_.join();
  }
  trickle(const trickle&) = delete;
  trickle& operator=(const trickle&) = delete;
  int fd() const { return fd_[1]; }

 private:
  int fd_[2] = {-1, -1};
  std::thread writer_;
};

std::string transcript(card_reader& in, const std::vector<int>& plan) {
  std::string out;
  char buf[64];
  try {
    char name[title_len];
    mat20 a;
    for (std::size_t block = 0; in.rdtitl(name); ++block) {
      out += "[" + std::string(name, title_len) + "] line " + std::to_string(in.line()) + "\n";
      int n = -99, ne = -99;
      in.rdord(n, ne);
      out += "order " + std::to_string(n) + " " + std::to_string(ne) + "\n";
      for (int i = 1, rows = block < plan.size() ? plan[block] : 0; i <= rows; ++i) {
        in.rdrow(a, i);
        for (int j = 1; j <= i; ++j) {
          std::snprintf(buf, sizeof buf, " %08X", std::bit_cast<std::uint32_t>(a(i, j)));
          out += buf;
        }
        out += " line " + std::to_string(in.line()) + "\n";
      }
    }
    out += "end, line " + std::to_string(in.line()) + "\n";
  } catch (const run_failure& f) {
    out += f.where + ": " + f.why + "\n";
  }
  return out;
}

// A deck and the number of matrix cards of each block.
std::string random_deck(std::mt19937_64& gen, std::vector<int>& plan) {
  const char* const fields[] = {"   0.", "   1.", "  0.8", " -1.5", "+1.05", "  -0.", "     ",
                                "    -", "   1", "1.", "-.", "1 2", "1,", ",", "  .5,",
                                " 1E-2", "  inf", "1.2.3", "  x", "\t1"};
  const char* const ends[] = {"\n", "\r\n", "\r"};
  auto pick = [&](auto& from) { return from[gen() % std::size(from)]; };
  std::string d;
  plan.clear();
  for (int block = 0, blocks = 1 + static_cast<int>(gen() % 3); block < blocks; ++block) {
    // A title, now and then longer than its 68 columns or with a CR inside.
    for (std::size_t k = 0, len = gen() % 4 ? gen() % 20 : 60 + gen() % 20; k < len; ++k)
      d += gen() % 64 ? " TXY,.-"[gen() % 7] : '\r';
    d += pick(ends);
    const std::string n = std::to_string(gen() % 30), ne = std::to_string(gen() % 9);
    d += gen() % 4 ? std::string(3 - n.size(), ' ') + n + "  " + ne : " " + n + "," + ne;
    d += pick(ends);
    plan.push_back(static_cast<int>(gen() % 6));
    for (int row = 0; row < plan.back(); ++row) {
      for (int f = 0, count = static_cast<int>(gen() % 6); f < count; ++f) {
        d += gen() % 8 ? "   0." : pick(fields);
        if (gen() % 16 == 0) d += pick(ends);
      }
      d += pick(ends);
    }
  }
  d.resize(d.size() - std::min<std::size_t>(d.size(), gen() % 12));  // cut anywhere near the end
  if (gen() % 4 == 0) d.append(gen() % 4, ',');  // empty fields up to the end of the file
  return d;
}

TEST(DeckReader, InPlaceReadsAsByteByByte) {
  const std::string t68(68, 'T');
  // Decks where the last bytes decide: a full field taken in place and then
  // only commas up to the end of the file (the card was not empty, so its
  // missing fields read as zero), and titles of 68 columns and more.
  const std::pair<std::string, std::vector<int>> edges[] = {
      {"T\n  5  0\n\n\n\n\n   1.,,,", {5}},
      {"T\n  6  0\n\n\n\n\n\n   1.   2.,,,", {6}},
      {"T\n  6  0\n\n\n\n\n\n,,,,,,,,", {6}},
      {t68 + "\r\n  1  0\n", {0}},
      {t68 + "\rX\n  1  0\n", {0}},
      {t68 + "XYZ\r\n  1  0\n", {0}},
      {t68 + "\n", {0}},
      {t68 + "X", {0}},
  };
  int failures = 0;
  auto compare = [&](const std::string& d, const std::vector<int>& plan) {
    const std::string want = [&] {
      trickle source(d);
      EXPECT_GE(source.fd(), 0);
      card_reader bytes(source.fd(), true);
      return transcript(bytes, plan);
    }();
    card_reader in_place(d.data(), d.size());
    const std::string got = transcript(in_place, plan);
    if (got != want && ++failures <= 5) {
      std::string shown;
      for (const char c : d)
        shown += c == '\r' ? "<CR>" : c == '\n' ? "<LF>\n" : std::string(1, c);
      ADD_FAILURE() << "deck:\n" << shown << "\nin place:\n" << got << "byte by byte:\n" << want;
    }
  };
  for (const auto& [d, plan] : edges) compare(d, plan);
  std::mt19937_64 gen(2718);
  std::vector<int> plan;
  for (int k = 0; k < 2000; ++k) {
    const std::string d = random_deck(gen, plan);
    compare(d, plan);
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace orbset::test
