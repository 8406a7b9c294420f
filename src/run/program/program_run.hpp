// The program's run on its open deck and report.
#pragma once

#include "run/engine/deck/deck.hpp"
#include "run/engine/state.hpp"
#include "run/engine/report/report.hpp"

namespace orbset {

// The block loop (on every usable processor for a long deck), then the
// normal stop with its exception note or the error stop with its two lines
// on standard error. The report is flushed; the files stay open. Returns
// the exit status, 0 or 2; a trap ends the process with the signal end.
[[gnu::noinline]] int program_run(card_reader& in, report& out, block_storage& s);

}  // namespace orbset
