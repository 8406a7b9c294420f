// The block loop of a run on an open deck and report, and the texts with
// which a run ends.
#pragma once

#include <string>

#include "run/failure.hpp"

namespace orbset {

class deck;
class report;
struct runstate;

// Writes the marker lines, every block and the closing line. Returns
// normally at the end of the deck or at an order of 0; throws run_failure
// for the error stop and run_halt for the stop of a refused mode. deck_file
// names the deck in messages.
void blocks(deck& in, report& out, runstate& s, const char* deck_file);

// The two lines of the error stop on standard error.
void error_lines(const run_failure& f);

// The exception note of the normal stop for the sticky flags raised, with
// its line end; empty when it lists nothing.
std::string exception_note(unsigned raised);

// The orbset program: the whole run in the current directory, ending as
// the program ends. Returns the exit status, 0 or 2; a trap ends the
// process by SIGFPE instead.
int program();

}  // namespace orbset
