// The orbset program: the whole run in the current directory.
#pragma once

#include <unistd.h>

#include "common/fpenv.hpp"
#include "run/engine/deck/deck.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/state.hpp"
#include "run/program/ends.hpp"
#include "run/program/files.hpp"
#include "run/program/program_run.hpp"
#include "run/program/signal_end.hpp"
#include "run/engine/report/report.hpp"

namespace orbset {

// Opens the deck and the report, runs every block and ends as the program
// ends: returns the exit status, 0 or 2; a trap ends the process by SIGFPE
// instead. Written into main itself, so that the backtrace of the signal
// end runs from the solver through blocks and program_run to main.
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
  static block_storage s;
  static card_reader in(dat.fd, dat.can_read);
  static report rep(out.fd, out.can_write);
  signal_end_report(&rep);  // the signal end writes out its complete lines
  const int status = program_run(in, rep, s);
  signal_end_report(nullptr);
  ::close(dat.fd);
  ::close(out.fd);
  return status;
}

}  // namespace orbset
