// The work of a block once its cards are read: the matrix packed, solved
// and analysed, each step writing its lines to a line sink.
#pragma once

#include "kernels/eigen.hpp"
#include "run/engine/analysis/analysis.hpp"
#include "run/engine/block_lines.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/lines.hpp"
#include "run/engine/state.hpp"
#include "run/engine/traced_matvec.hpp"

namespace orbset {

// Packs, solves and analyses the block of c into w and r, with the lines of
// each step, from the packing's order trace line to the population sum
// line. False, with nothing done after the packing, when an element that is
// not finite stands beside a bond, so that the solver could not converge.
// Written into its caller, as is every caller on a run's path, so that a
// trap in the solver or the analysis shows in the backtrace of the signal
// end with the block loop as the frame below.
[[gnu::always_inline]] inline bool solve_block(block_cards& c, block_work& w, block_results& r,
                                               line_sink& out) {
  matvec_traced(c.a, w.av, c.n, 1, out);
  if (endless(w.av, c.n)) return false;
  eigen(w.av, w.cv, c.n, 0);
  analyse(c, w, r, out);
  return true;
}

// The error stop for the block at `at` whose matrix is refused.
run_failure not_finite_stop(const block_place& at);

// Everything of a block after its cards, up to its end line; a refused
// matrix is the error stop.
[[gnu::always_inline]] inline void work_out(block_cards& c, block_work& w, block_results& r,
                                            line_sink& out, const block_place& at) {
  if (!solve_block(c, w, r, out)) throw not_finite_stop(at);
  end_line(out, c);
}

}  // namespace orbset
