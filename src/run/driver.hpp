// The block loop of a run on an open deck and report, and the texts with
// which a run ends.
#pragma once

#include <optional>
#include <string>

#include "run/failure.hpp"
#include "run/report/report.hpp"

namespace orbset {

class deck;
struct runstate;

// Writes the marker lines, every block and the closing line. Returns
// normally at the end of the deck or at an order of 0; throws run_failure
// for the error stop and run_halt for the stop of a refused mode.
[[gnu::noinline]] void blocks(deck& in, report& out, runstate& s);

// The parts of blocks(), for runs that read, work out and write blocks on
// several threads:
// the marker lines, first in every report;
void markers(report& out);
// the next block's title and order cards into s, with the block's limits
// checked and its number counted; false at the end of the deck;
bool next_block(deck& in, runstate& s);
// the block's heading lines, and the echo of its matrix card i;
void heading(report& out, const runstate& s);
void echo(report& out, const runstate& s, int i);
// everything of the block after its cards are read, up to its end line
// (first_line and last_line: its title card and last card, for a refusal);
void work_out(report& out, runstate& s, const char* deck_file, int first_line, int last_line);
// the lines after the last block.
void closing(report& out);

// Runs the block loop loop() to the end of a run: a halt (a refused mode)
// ends it as the normal stop does, and the report is flushed. A run_failure,
// of the loop or of the flush, is returned, the report's complete lines
// written out quietly; nothing when the run stopped normally. Written into
// its caller, as loop() must be too, so that no frame of its own stands in
// the backtrace of the signal end.
template <class Loop>
[[gnu::always_inline]] inline std::optional<run_failure> run_to_end(report& out, Loop&& loop) {
  try {
    try {
      loop();
    } catch (run_halt&) {
    }
    out.flush();
  } catch (run_failure& f) {
    out.flush_quietly();
    return std::move(f);
  }
  return std::nullopt;
}

// The two lines of the error stop, joined by a newline, without the last
// line end; and those lines on standard error.
std::string error_text(const run_failure& f);
void error_lines(const run_failure& f);

// The exception note of the normal stop for the sticky flags raised, with
// its line end; empty when it lists nothing.
std::string exception_note(unsigned raised);


}  // namespace orbset
