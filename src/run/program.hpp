// The orbset program: the whole run in the current directory.
#pragma once

#include <unistd.h>

#include "common/fpenv.hpp"
#include "run/deck/deck.hpp"
#include "run/driver.hpp"
#include "run/failure.hpp"
#include "run/files.hpp"
#include "run/report/report.hpp"
#include "run/signal_end.hpp"
#include "run/state.hpp"

namespace orbset {

// The program's run on its open deck and report: the block loop (on
// every usable processor for a long deck), then the normal stop with its
// exception note or the error stop with its two lines on standard error.
// The report is flushed; the files stay open. Returns the exit status, 0
// or 2; a trap ends the process with the signal end.
[[gnu::noinline]] int run(deck& in, report& out, runstate& s);

// Opens the deck and the report, runs every block and ends as the program
// ends: returns the exit status, 0 or 2; a trap ends the process by SIGFPE
// instead. Written into main itself, so that the backtrace of the signal
// end runs from the solver through blocks and run to main.
[[gnu::always_inline]] inline int program() {
  install_signal_end();
  fpsetup();

  run_files files{};
  try {
    files = open_run_files(deck_name, report_name);
  } catch (const run_failure& f) {
    error_lines(f);
    return 2;
  }
  const opened& dat = files.deck;
  const opened& out = files.report;

  // Run-wide storage: fixed, allocated once, never freed.
  static runstate s;
  static deck in(dat.fd, dat.can_read);
  static report rep(out.fd, out.can_write);
  signal_end_report(&rep);  // the signal end writes out its complete lines
  const int status = run(in, rep, s);
  signal_end_report(nullptr);
  ::close(dat.fd);
  ::close(out.fd);
  return status;
}

}  // namespace orbset
