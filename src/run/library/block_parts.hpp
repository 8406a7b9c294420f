// The steps of a block computed in memory that the library's entries for
// one block and for many share: the refusals before any arithmetic, the
// cards, and the results taken from the analysis.
#pragma once

#include <string>

#include "common/fpenv.hpp"
#include "orbset/block.hpp"
#include "run/engine/refusals.hpp"
#include "run/engine/state.hpp"
#include "run/library/trap_outcome.hpp"
#include "run/program/signal_end.hpp"

namespace orbset {

// The refusals a block meets before any arithmetic: true, with r saying why,
// when its order or electron count rules it out.
inline bool refused_at_once(const block_input& in, block_result& r) {
  r.n = in.n;
  r.ne = in.ne;
  if (in.n < 1 || in.n > max_order) {
    r.end = block_end::refused;
    r.reason = "order " + std::to_string(in.n) + " is outside 1 to " + std::to_string(max_order);
    return true;
  }
  if (in.ne > most_electrons(in.n)) {
    r.end = block_end::refused;
    r.reason = too_many_electrons(in.n, in.ne);
    return true;
  }
  return false;
}

// The block's cards as a deck gives them.
inline void put_cards(const block_input& in, block_cards& c) {
  c.n = in.n;
  c.ne = in.ne;
  for (int i = 0; i < in.n; ++i)
    for (int j = 0; j <= i; ++j) c.a(i + 1, j + 1) = in.h[i][j];
}

// The block whose matrix holds a value that is not finite beside a bond, with
// the flags raised up to that finding.
inline void refused_for_its_matrix(block_result& r) {
  r.flags = fpflags() & fp_reported;
  r.end = block_end::refused;
  r.reason = not_finite;
}

// A trap caught while computing the block.
inline void trapped(const caught_trap& t, block_result& r) {
  r.end = block_end::trap;
  r.trap = trap_kind_of(t.code);
  r.reason = trap_words(r.trap);
  r.flags = (t.flags | trapped_flag(r.trap)) & fp_reported;
}

// The results of a block that ended normally, from the analysis's arrays.
inline void take_results(const block_cards& c, const block_results& res, block_result& r) {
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
}

}  // namespace orbset
