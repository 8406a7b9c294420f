// One block computed in memory, with the code of the whole run: the same
// packing, solver and analysis, a report that discards its lines, and a
// trap that ends the block instead of the process.
#include <csignal>
#include <memory>
#include <string>

#include "common/arrays.hpp"
#include "common/fpenv.hpp"
#include "kernels/eigen.hpp"
#include "run/traced_matvec.hpp"
#include "orbset/block.hpp"
#include "run/analysis/analysis.hpp"
#include "run/deck/deck.hpp"
#include "run/refusals.hpp"
#include "run/report/report.hpp"
#include "run/signal_end.hpp"
#include "run/state.hpp"

namespace orbset {

// The public flags are the sticky flags' own bits, each in its place, and
// the public sizes are the run's own.
static_assert(unsigned{flag_invalid} == fp_invalid);
static_assert(unsigned{flag_denormal} == fp_denormal);
static_assert(unsigned{flag_divzero} == fp_divzero);
static_assert(unsigned{flag_overflow} == fp_overflow);
static_assert(unsigned{flag_underflow} == fp_underflow);
static_assert(max_order == nmax);
static_assert(title_width == title_len);

namespace {

std::string trap_words(int code) {
  switch (code) {
    case FPE_FLTOVF:
      return "a result overflowed the 32-bit range";
    case FPE_FLTUND:
      return "a result underflowed the 32-bit range";
    case FPE_FLTDIV:
    case FPE_INTDIV:
      return "a division by zero";
    default:
      return "a trapped floating-point exception";
  }
}

// The flag of the exception a trap's signal code names.
unsigned trapped_flag(int code) {
  switch (code) {
    case FPE_FLTOVF: return flag_overflow;
    case FPE_FLTUND: return flag_underflow;
    case FPE_FLTDIV:
    case FPE_INTDIV: return flag_divzero;
    case FPE_FLTINV: return flag_invalid;
    default: return 0;
  }
}

// What a block works in: the run's arrays and a report that formats
// nothing.
struct workspace {
  runstate s;
  report sink{report::discard};
};

}  // namespace

block_result solve(const block_input& in) {
  block_result r;
  r.n = in.n;
  r.ne = in.ne;
  if (in.n < 1 || in.n > max_order) {
    r.end = block_end::refused;
    r.reason = "order " + std::to_string(in.n) + " is outside 1 to " + std::to_string(max_order);
    return r;
  }
  if (in.ne > most_electrons(in.n)) {
    r.end = block_end::refused;
    r.reason = too_many_electrons(in.n, in.ne);
    return r;
  }

  auto w = std::make_unique<workspace>();
  runstate& s = w->s;
  s.n = in.n;
  s.ne = in.ne;
  for (int i = 0; i < in.n; ++i)
    for (int j = 0; j <= i; ++j) s.a(i + 1, j + 1) = in.h[i][j];

  const fpscope mode;
  bool refused = false;
  int code = 0;
  const bool done = run_catching(
      [&] {
        matvec_traced(s.a, s.av, s.n, 1, w->sink);
        if (endless(s.av, s.n)) {
          refused = true;
          return;
        }
        eigen(s.av, s.cv, s.n, 0);
        analyse(s, w->sink);
      },
      code);
  if (!done) {
    r.end = block_end::trap;
    r.reason = trap_words(code);
    // The exception that trapped is among those the block raised.
    r.flags = trapped_flag(code);
    return r;
  }
  r.flags = fpflags() & fp_reported;
  if (refused) {
    r.end = block_end::refused;
    r.reason = not_finite;
    return r;
  }

  const int n = s.n;
  for (int k = 0; k < n; ++k) {
    r.energies[k] = s.e[k];
    r.occupation[k] = k < s.nd ? 2 : (k == s.nd && s.ne > s.nd2 ? 1 : 0);
    for (int i = 0; i < n; ++i) {
      r.coefficients[k][i] = s.c(k + 1, i + 1);
      // The report prints the lower triangle; the upper one was masked
      // with the matrix's unread upper half and means nothing.
      r.bond_orders[k][i] = k >= i ? s.p(k + 1, i + 1) : s.p(i + 1, k + 1);
    }
  }
  r.total_energy = s.et;
  r.electron_sum = s.el;
  return r;
}

}  // namespace orbset
