// The block loop of a run on one thread.
#pragma once

#include "run/engine/deck/deck.hpp"
#include "run/engine/state.hpp"
#include "run/engine/report/report.hpp"

namespace orbset {

// Writes the marker lines, every block and the closing line. Returns
// normally at the end of the deck or at an order of 0; throws run_failure
// for the error stop and run_halt for the stop of a refused mode. Its own
// frame in the backtrace of the signal end, directly below the solver's or
// the analysis's.
[[gnu::noinline]] void blocks(card_reader& in, report& out, block_storage& s);

}  // namespace orbset
