// Many blocks computed in memory, each with the results solve() gives it.
// The blocks of one order are solved up to eight at a time, one to each
// lane of the vector unit (kernels/eigen_lanes.hpp), where the machine has
// one; the analysis then runs block by block, as in solve(). A block the
// lanes give back, being one whose arithmetic raises a flag or may trap, is
// computed again from the start by solve() itself.
#include <cstddef>
#include <memory>
#include <vector>

#include "common/arrays.hpp"
#include "common/fpenv.hpp"
#include "kernels/eigen.hpp"
#include "kernels/eigen_lanes.hpp"
#include "orbset/block.hpp"
#include "run/engine/analysis/analysis.hpp"
#include "run/engine/lines.hpp"
#include "run/engine/refusals.hpp"
#include "run/engine/state.hpp"
#include "run/engine/traced_matvec.hpp"
#include "run/library/block_parts.hpp"
#include "run/program/signal_end.hpp"

namespace orbset {

#if !ORBSET_PORTABLE
namespace {

// Up to eight blocks of one order on their way through the lanes, with the
// storage of each, reused group after group.
struct lane_group {
  block_storage blocks[eigen_lane_count];
  std::size_t input[eigen_lane_count] = {};  // where each block stands in the call's arrays
  int count = 0;
};

// Solves and analyses the blocks of g, whose matrices are packed; the
// run's floating-point mode is in force.
void solve_group(const block_input* in, block_result* out, lane_group& g, line_sink& none) {
  vec400* a[eigen_lane_count];
  vec400* r[eigen_lane_count];
  for (int k = 0; k < g.count; ++k) {
    a[k] = &g.blocks[k].work.av;
    r[k] = &g.blocks[k].work.cv;
  }
  const unsigned finished = eigen_lanes_avx512(a, r, g.count, g.blocks[0].cards.n);

  // The finished blocks' analyses, each from clear flags: the lanes raised
  // none that a block reports. A trap ends its own block, and the next one
  // starts afresh; k lives in memory, as the way back from a trap restores
  // registers.
  volatile int k = 0;
  while (k < g.count) {
    caught_trap t;
    const bool returned = run_catching(
        [&] {
          while (k < g.count) {
            const int j = k;
            if ((finished >> j) & 1u) {
              block_storage& b = g.blocks[j];
              block_result& res = out[g.input[j]];
              fpsetup();
              analyse(b.cards, b.work, b.results, none);
              res.flags = fpflags() & fp_reported;
              take_results(b.cards, b.results, res);
            }
            k = j + 1;
          }
        },
        t);
    if (returned) break;
    const int j = k;
    trapped(t, out[g.input[j]]);
    k = j + 1;
  }
  for (int j = 0; j < g.count; ++j)
    if (!((finished >> j) & 1u)) out[g.input[j]] = solve(in[g.input[j]]);
}

}  // namespace
#endif

void solve_many(const block_input* in, block_result* out, std::size_t count) {
#if !ORBSET_PORTABLE
  if (has_eigen_lanes_avx512()) {
    // The blocks of each order, in the order they come, so that a call with
    // orders mixed fills its groups as well as one of a single order; blocks
    // refused before any arithmetic are answered at once.
    std::vector<std::size_t> of_order[max_order + 1];
    for (std::size_t b = 0; b < count; ++b) {
      out[b] = block_result{};
      if (!refused_at_once(in[b], out[b])) of_order[in[b].n].push_back(b);
    }
    const auto g = std::make_unique<lane_group>();
    const fpscope mode;
    no_lines none;
    for (const std::vector<std::size_t>& blocks : of_order) {
      std::size_t k = 0;
      while (k < blocks.size()) {
        // The next eight of this order, each packed; a matrix refused for
        // what it holds is answered at once.
        g->count = 0;
        for (; k < blocks.size() && g->count < eigen_lane_count; ++k) {
          const std::size_t b = blocks[k];
          block_storage& s = g->blocks[g->count];
          put_cards(in[b], s.cards);
          fpsetup();
          matvec_traced(s.cards.a, s.work.av, in[b].n, 1, none);
          if (endless(s.work.av, in[b].n)) {
            refused_for_its_matrix(out[b]);
            continue;
          }
          g->input[g->count++] = b;
        }
        if (g->count > 0) solve_group(in, out, *g, none);
      }
    }
    return;
  }
#endif
  for (std::size_t b = 0; b < count; ++b) out[b] = solve(in[b]);
}

}  // namespace orbset
