#include "run/driver.hpp"

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/fpenv.hpp"
#include "kernels/eigen.hpp"
#include "run/traced_matvec.hpp"
#include "run/analysis/analysis.hpp"
#include "run/deck/deck.hpp"
#include "run/report/report_fields.hpp"
#include "run/parallel.hpp"
#include "run/program.hpp"
#include "run/refusals.hpp"
#include "run/report/report.hpp"
#include "run/state.hpp"

namespace orbset {

namespace {

constexpr int jkl = 900;  // shown on both marker lines

// A line made of the given pieces, put together on the stack: the heading
// lines of every block, without a heap allocation each. The longest is the
// title line, 23 + title_len characters.
void joined(report& out, std::initializer_list<std::string_view> parts) {
  char line[23 + title_len];
  std::size_t len = 0;
  for (const std::string_view part : parts) {
    std::memcpy(line + len, part.data(), part.size());
    len += part.size();
  }
  out.putlin({line, len});
}

void orderline(report& out, int n, int ne) {
  char fn[2], fe[2];
  intfld(n, 2, fn);
  intfld(ne, 2, fe);
  joined(out, {"0ORDER =", {fn, 2}, ";    NO.OF ELECTS =", {fe, 2}});
}

}  // namespace

void markers(report& out) {
  try {
    out.replace();
    out.intlin(jkl);
  } catch (run_failure& f) {
    f.where = std::string("while writing the first marker line of ") + out.name();
    throw;
  }
  out.intlin(jkl);
}

void heading(report& out, const runstate& s) {
  const std::string_view title(s.name, title_len);
  out.putlin("1");
  joined(out, {" HUECKEL CALCULATION ON", title});
  orderline(out, s.n, s.ne);
  out.putlin("0INPUT ENERGY MATRIX");
}

void echo(report& out, const runstate& s, int i) { out.rowlin(s.a.at(i, 1), i, nmax, 6, 2, 22); }

namespace {

// Everything of a block after its cards. Written into blocks() itself, so
// that a trap in the solver or the analysis shows there in the backtrace of
// the signal end, as the frame below the solver.
[[gnu::always_inline]] inline void worked_out(report& out, runstate& s, const char* deck_file,
                                              int first_line, int last_line) {
  matvec_traced(s.a, s.av, s.n, 1, out);
  if (endless(s.av, s.n))
    throw run_failure{"while diagonalising block " + std::to_string(s.block) + " of " +
                          deck_file + ", lines " + std::to_string(first_line) + "-" +
                          std::to_string(last_line),
                      "Block " + std::to_string(s.block) + ": " + not_finite};
  eigen(s.av, s.cv, s.n, 0);
  analyse(s, out);
  joined(out, {"0END OF ", std::string_view(s.name, title_len)});
}

}  // namespace

void work_out(report& out, runstate& s, const char* deck_file, int first_line, int last_line) {
  worked_out(out, s, deck_file, first_line, last_line);
}

void closing(report& out) {
  out.putlin({});
  out.putlin({});
  out.putlin({});
  out.putlin("     THAT'S YER LOT, MATE!");
}

namespace {

// Refuses, as the error stop placed at the order card just read from in, a
// block of more than nmax centres or of more electrons than its orbitals
// hold.
void check_order_card(const deck& in, int n, int ne) {
  // The place is put into words only for a refusal, not for every block.
  auto where = [&] {
    return "while checking the order card of " + std::string(in.name()) + ", line " +
           std::to_string(in.line());
  };
  if (n > nmax)
    throw run_failure{where(), "Order " + std::to_string(n) + " exceeds the capacity of " +
                                   std::to_string(nmax) + " centres"};
  if (ne > most_electrons(n)) {
    std::string why = too_many_electrons(n, ne);
    why.front() = 'E';  // the error stop's reason is a sentence
    throw run_failure{where(), why};
  }
}

}  // namespace

bool next_block(deck& in, runstate& s) {
  if (!in.rdtitl(s.name)) return false;
  in.rdord(s.n, s.ne);
  if (s.n == 0) return false;
  check_order_card(in, s.n, s.ne);
  ++s.block;
  return true;
}

void blocks(deck& in, report& out, runstate& s) {
  markers(out);
  while (next_block(in, s)) {
    const int first_line = in.line() - 1;
    heading(out, s);
    for (int i = 1; i <= s.n; ++i) {
      in.rdrow(s.a, i);
      echo(out, s, i);
    }
    worked_out(out, s, in.name(), first_line, in.line());
  }
  closing(out);
}

int run(deck& in, report& out, runstate& s) {
  unsigned flags = 0;  // raised on the workers of a parallel run
  const std::optional<run_failure> failed = run_to_end(out, [&]() __attribute__((always_inline)) {
    const int workers = workers_for(in.fd());
    if (workers > 1)
      blocks_parallel(in, out, workers, flags);
    else
      blocks(in, out, s);
  });
  if (failed) {
    error_lines(*failed);
    return 2;
  }
  to_stderr(exception_note(flags | fpflags()));
  return 0;
}

std::string error_text(const run_failure& f) {
  return "orbset: " + f.where + "\nRun-time error: " + f.why;
}

void error_lines(const run_failure& f) { to_stderr(error_text(f) + "\n"); }

std::string exception_note(unsigned raised) {
  static constexpr struct {
    unsigned flag;
    const char* name;
  } listed[] = {{fp_invalid, "IEEE_INVALID_FLAG"},
                {fp_divzero, "IEEE_DIVIDE_BY_ZERO"},
                {fp_overflow, "IEEE_OVERFLOW_FLAG"},
                {fp_underflow, "IEEE_UNDERFLOW_FLAG"},
                {fp_denormal, "IEEE_DENORMAL"}};
  std::string note = "Note: The following floating-point exceptions are signalling:";
  bool any = false;
  for (const auto& l : listed)
    if (raised & l.flag) {
      note += std::string(" ") + l.name;
      any = true;
    }
  return any ? note + "\n" : std::string();
}

}  // namespace orbset
