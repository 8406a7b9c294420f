// Nothing is lost at any end of a run: after the error stop, the signal end
// and the refusal of a non-finite matrix the report holds every complete line
// written before, also when earlier text already went out of the report's
// buffer; after the normal stop it ends with the closing line.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.hpp"
#include "run/engine/traced_matvec.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/report/report.hpp"

namespace orbset::test {
namespace {

// What the report writer holds before it must write out.
constexpr std::size_t report_buffer = 64 * 1024;


// A chain of 20 centres, neighbours bonded with 1: 22 deck lines and about
// 7 KB of report, so that a dozen blocks overflow the report's buffer.
constexpr int chain_lines = 22;

std::string chain_card(int i) {
  std::string card;
  for (int j = 1; j <= i; ++j) card += j == i - 1 ? "   1." : "   0.";
  return card + "\n";
}

// Its echo row: each field one blank wider than the card's.
std::string chain_echo(int i) {
  std::string row = " ";
  for (int j = 1; j <= i; ++j) row += j == i - 1 ? "  1.00" : "  0.00";
  return row;
}

std::string chain_title(int k) {
  std::string digits = std::to_string(k);
  return "BLOCK " + std::string(3 - digits.size(), '0') + digits;
}

std::string chains(int count) {
  std::string deck;
  for (int k = 1; k <= count; ++k) {
    deck += chain_title(k) + "\n 20 20\n";
    for (int i = 1; i <= 20; ++i) deck += chain_card(i);
  }
  return deck;
}

const std::string tail = text({closing});

// The report of the first `count` chains, run on their own, without the
// lines that only the normal stop writes.
std::string before(int count) {
  const result r = run_deck(chains(count));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  if (r.report.size() < tail.size()) {
    ADD_FAILURE() << "report of " << count << " chains too short: " << r.report;
    return r.report;
  }
  const std::size_t body = r.report.size() - tail.size();
  EXPECT_EQ(r.report.substr(body), tail);
  return r.report.substr(0, body);
}

// A signal end's backtrace runs through eigen, the block loop and main,
// innermost first.
void expect_backtrace(const result& r) {
  const std::vector<std::string> names = expect_signal_end(r);
  const auto at = [&](const std::string& prefix) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  const int eig = at("orbset::eigen("), blk = at("orbset::blocks("), top = at("main");
  EXPECT_GE(eig, 0) << r.err;
  EXPECT_GT(blk, eig) << r.err;
  EXPECT_GT(top, blk) << r.err;
}

enum class end_kind { error_stop, signal_end, refusal };

struct late_end {
  const char* name;
  int earlier;  // chains before the failing block
  end_kind kind;
};

std::ostream& operator<<(std::ostream& os, const late_end& c) { return os << c.name; }

// Two chains before the failing block stay within the report's buffer;
// twelve have sent most of their text to the file before it.
const late_end late_ends[] = {
    {"BadFieldInThirdBlock", 2, end_kind::error_stop},
    {"BadFieldAfterWriteOut", 12, end_kind::error_stop},
    {"OverflowInThirdBlock", 2, end_kind::signal_end},
    {"OverflowAfterWriteOut", 12, end_kind::signal_end},
    {"InfinityInThirdBlock", 2, end_kind::refusal},
    {"InfinityAfterWriteOut", 12, end_kind::refusal},
};

class LateEnd : public ::testing::TestWithParam<late_end> {};

TEST_P(LateEnd, ReportKeepsEveryLineWrittenBefore) {
  const late_end& c = GetParam();
  const std::string kept = before(c.earlier);
  if (c.earlier > 2)
    ASSERT_GT(kept.size(), report_buffer);
  else
    ASSERT_LT(kept.size(), report_buffer);

  const int first = chain_lines * c.earlier + 1;  // title card of the failing block
  std::string deck = chains(c.earlier);
  std::vector<std::string> more;
  std::string err;
  switch (c.kind) {
    case end_kind::error_stop:
      // Matrix card 5 breaks in its second field, after four echo rows.
      deck += "BAD FIELD\n 20 20\n";
      for (int i = 1; i <= 4; ++i) deck += chain_card(i);
      deck += "   0.  1x.   0.   1.   0.\n";
      deck += chain_card(6);
      more = heading("BAD FIELD", 20, 20);
      for (int i = 1; i <= 4; ++i) more.push_back(chain_echo(i));
      err = error_stop("while reading matrix card 5 of ORBSET.DAT, line " + std::to_string(first + 6) +
                     ", columns 6-10",
                 "Bad value during floating point read");
      break;
    case end_kind::signal_end:
      // Squaring 1E30 for the norm overflows inside eigen.
      deck += "OVERFLOW\n  2  2\n   0.\n 1E30   0.\n";
      more = heading("OVERFLOW", 2, 2);
      more.insert(more.end(), {"   0.00", " ******  0.00", "           2"});
      break;
    case end_kind::refusal: {
      deck += "NOT FINITE\n  2  2\n   0.\n  inf   0.\n";
      more = heading("NOT FINITE", 2, 2);
      more.insert(more.end(), {"   0.00", "    Inf  0.00", "           2"});
      const std::string b = std::to_string(c.earlier + 1);
      err = error_stop("while diagonalising block " + b + " of ORBSET.DAT, lines " + std::to_string(first) + "-" +
                     std::to_string(first + 3),
                 "Block " + b + ": a matrix element is not finite, so the eigen-solver cannot converge");
      break;
    }
  }
  // Nothing after the failing block may be read or written.
  deck += chains(1);

  const result r = run_deck(deck);
  EXPECT_EQ(r.out, "");
  if (c.kind == end_kind::signal_end) {
    expect_backtrace(r);
  } else {
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, err);
  }
  EXPECT_EQ(r.report.size(), kept.size() + text({more}).size());
  EXPECT_TRUE(r.report == kept + text({more})) << "report differs from the lines written before the end";
}

INSTANTIATE_TEST_SUITE_P(Ends, LateEnd, ::testing::ValuesIn(late_ends),
                         [](const auto& p) { return std::string(p.param.name); });

// Twelve equal chains that differ only in their titles: the report is the
// marker lines, the section of one chain twelve times, each under its own
// title, and the closing lines, with nothing lost or doubled where the
// buffer went out.
TEST(NormalStop, EveryBlockThenClosingLine) {
  const result one = run_deck(chains(1));
  ASSERT_EQ(one.status, 0);
  ASSERT_GT(one.report.size(), markers().size() + tail.size());
  const std::string section =
      one.report.substr(markers().size(), one.report.size() - markers().size() - tail.size());

  std::string expected = markers();
  for (int k = 1; k <= 12; ++k) {
    std::string s = section;
    const std::string from = pad(chain_title(1)), to = pad(chain_title(k));
    int replaced = 0;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
      s.replace(at, from.size(), to);
      ++replaced;
    }
    ASSERT_EQ(replaced, 2);  // the title line and the end line
    expected += s;
  }
  expected += tail;

  const result r = run_deck(chains(12));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_GT(r.report.size(), report_buffer);
  EXPECT_EQ(r.report.size(), expected.size());
  EXPECT_TRUE(r.report == expected) << "report is not twelve sections and the closing lines";
}

// No deck reaches a refused mode of matvec, so it is driven directly: the
// trace line, the empty line and the bad-mode line, then the stop.
TEST(BadMode, TraceLineThenBadModeLineThenHalt) {
  workdir w;
  const std::string path = w.file("ORBSET.OUT").string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    report out(fd, true);
    mat20 a;
    vec400 av;
    for (std::size_t k = 0; k < a.v.size(); ++k) {
      a.v[k] = static_cast<float>(k);
      av.v[k] = -static_cast<float>(k);
    }
    const mat20 a0 = a;
    const vec400 av0 = av;
    EXPECT_THROW(matvec_traced(a, av, 3, 5, out), run_halt);
    out.flush();
    EXPECT_EQ(a.v, a0.v);
    EXPECT_EQ(av.v, av0.v);
  }
  ::close(fd);
  EXPECT_EQ(w.read("ORBSET.OUT"), crlf({"           3", "", " M =  5  :   SHOULD BE BETWEEN 1 AND 4"}));
}

}  // namespace
}  // namespace orbset::test
