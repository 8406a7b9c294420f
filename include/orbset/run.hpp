// A whole run: a card deck in, a report out, exactly as the orbset program
// makes them, owned by one object so that several runs can go on in one
// process, on several threads at once.
#pragma once

#include <memory>
#include <string>

#include "orbset/block.hpp"

namespace orbset {

// How a run ended.
enum class run_end {
  normal,  // the closing line is written (or a refused matvec mode halted it)
  error,   // a file could not be opened, read or written, or a block was refused
  trap,    // a trapped overflow, underflow or division by zero
};

struct run_result {
  run_end end = run_end::normal;
  // The program's exit status for this end: 0 after the normal stop, 2
  // after the error stop, 136 (128 + SIGFPE) after a trap, where the
  // program dies of SIGFPE and a shell shows that status.
  int status = 0;
  // For an error: the step, file, line and columns, and the reason, the two
  // lines the program writes after "orbset: " and "Run-time error: ".
  std::string where, why;
  // For a trap, the exception that trapped.
  trap_kind trap = trap_kind::none;
  // Sticky floating-point flags raised by the run (x87 status word layout;
  // inexact left out; for a trap, those raised up to it, its own among
  // them), and the note the program writes for them at the normal stop,
  // empty when none is raised.
  unsigned flags = 0;
  std::string note;
};

class run {
 public:
  // A run from the deck at deck_path into the report at report_path. Nothing
  // is opened until execute().
  explicit run(std::string deck_path = "ORBSET.DAT", std::string report_path = "ORBSET.OUT");
  ~run();
  run(const run&) = delete;
  run& operator=(const run&) = delete;

  // Opens the deck and the report as the program does and runs every block.
  // The report holds what the program's would: after an error, every line
  // before the failing card; after a trap, every line of the trapping block
  // before the trap. Nothing goes to standard error. The calling thread's
  // floating-point mode is set for the call and restored afterwards. Traps
  // are caught by the process-wide SIGFPE handler that solve() describes.
  run_result execute();

 private:
  struct state;
  std::unique_ptr<state> s_;
  std::string deck_path_, report_path_;
};

}  // namespace orbset
