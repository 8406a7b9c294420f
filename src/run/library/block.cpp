// One block computed in memory, with the code of the whole run: the same
// packing, solver and analysis, a line sink that formats nothing, and a
// trap that ends the block instead of the process.
#include <memory>
#include <string>

#include "common/arrays.hpp"
#include "common/fpenv.hpp"
#include "orbset/block.hpp"
#include "run/engine/deck/deck.hpp"
#include "run/engine/block_work.hpp"
#include "run/engine/lines.hpp"
#include "run/engine/refusals.hpp"
#include "run/engine/state.hpp"
#include "run/library/trap_outcome.hpp"
#include "run/program/signal_end.hpp"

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

  auto s = std::make_unique<block_storage>();
  block_cards& c = s->cards;
  c.n = in.n;
  c.ne = in.ne;
  for (int i = 0; i < in.n; ++i)
    for (int j = 0; j <= i; ++j) c.a(i + 1, j + 1) = in.h[i][j];

  const fpscope mode;
  no_lines none;
  bool refused = false;
  caught_trap t;
  const bool done = run_catching([&] { refused = !solve_block(c, s->work, s->results, none); }, t);
  if (!done) {
    r.end = block_end::trap;
    r.trap = trap_kind_of(t.code);
    r.reason = trap_words(r.trap);
    r.flags = (t.flags | trapped_flag(r.trap)) & fp_reported;
    return r;
  }
  r.flags = fpflags() & fp_reported;
  if (refused) {
    r.end = block_end::refused;
    r.reason = not_finite;
    return r;
  }

  const block_results& res = s->results;
  const int n = c.n;
  for (int k = 0; k < n; ++k) {
    r.energies[k] = res.e[k];
    r.occupation[k] = k < res.nd ? 2 : (k == res.nd && c.ne > res.nd2 ? 1 : 0);
    for (int i = 0; i < n; ++i) {
      r.coefficients[k][i] = res.c(k + 1, i + 1);
      // The report prints the lower triangle; the upper one was masked
      // with the matrix's unread upper half and means nothing.
      r.bond_orders[k][i] = k >= i ? res.p(k + 1, i + 1) : res.p(i + 1, k + 1);
    }
  }
  r.total_energy = res.et;
  r.electron_sum = res.el;
  return r;
}

}  // namespace orbset
