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
#include "run/library/block_parts.hpp"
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
  if (refused_at_once(in, r)) return r;

  auto s = std::make_unique<block_storage>();
  block_cards& c = s->cards;
  put_cards(in, c);

  const fpscope mode;
  no_lines none;
  bool refused = false;
  caught_trap t;
  const bool done = run_catching([&] { refused = !solve_block(c, s->work, s->results, none); }, t);
  if (!done) {
    trapped(t, r);
    return r;
  }
  if (refused) {
    refused_for_its_matrix(r);
    return r;
  }
  r.flags = fpflags() & fp_reported;
  take_results(c, s->results, r);
  return r;
}

}  // namespace orbset
