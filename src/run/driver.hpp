// The block loop of a run on an open deck and report, and the texts with
// which a run ends.
#pragma once

#include "run/failure.hpp"

namespace orbset {

class deck;
class report;
struct runstate;

// Writes the marker lines, every block and the closing line. Returns
// normally at the end of the deck or at an order of 0; throws run_failure
// for the error stop and run_halt for the stop of a refused mode.
void blocks(deck& in, report& out, runstate& s);

// The whole run after the files are open: the block loop and the normal stop
// or the error stop, with their texts on standard error. The report is
// flushed; the files stay open. Returns the exit status, 0 or 2.
int run(deck& in, report& out, runstate& s);

// The two lines of the error stop on standard error.
void error_lines(const run_failure& f);

}  // namespace orbset
