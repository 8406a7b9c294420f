// The end of a run by a trapped floating-point exception.
#pragma once

#include <csetjmp>

#include "common/fpenv.hpp"

namespace orbset {

class report;

// Installs the SIGFPE handler: once, by the first of these calls; later
// calls do nothing. When it fires on a thread that catches traps
// (run_catching below), it goes back there. Otherwise it writes the signal
// texts and a backtrace to standard error, writes out the complete report
// lines held by *out (if set), and ends the process by SIGFPE itself, so
// that a shell sees how the run died: the program's signal end.
void install_signal_end();
// The same for a library's entry in a process that is not the program: a
// SIGFPE no call is catching goes to the handler found in place at the
// installation, where that was a function, and to the signal end where it
// was the default action or SIG_IGN.
void install_trap_catching();
void signal_end_report(report* out);

// The signal end for a trap that was caught on another thread: the same
// texts, a backtrace of the calling thread, the complete lines of out
// written out, and the end of the process by SIGFPE.
[[noreturn]] void signal_end_now(report* out);

// What a caught trap leaves behind.
struct caught_trap {
  int code = 0;        // si_code of the trap: FPE_FLTOVF, FPE_FLTUND, FPE_FLTDIV, ...
  unsigned flags = 0;  // the sticky flags raised up to the trap, its own among them
};

// A place to come back to when an arithmetic trap fires on this thread,
// instead of the signal end: how in-process callers learn that a block
// trapped while the program keeps its end by the signal.
struct trap_point {
  sigjmp_buf back;
  caught_trap trap;
};

// Makes tp (or, with nullptr, none) the calling thread's way back.
void catch_traps(trap_point* tp) noexcept;

// Runs f() with traps on this thread caught: true when it returned, false
// when a trap ended it, with the trap in t. The handler is installed when it
// is not yet, as a library's entry installs it. A trap abandons f() where
// it fires: objects f() created on the stack are not destroyed, so f()
// keeps its results in storage the caller owns and holds no resource of its
// own. The floating-point unit is left as a signal handler starts it, its
// flags clear; what the trap found is in t.flags.
template <class F>
bool run_catching(F&& f, caught_trap& t) {
  install_trap_catching();
  trap_point tp;
  // The signal mask is saved, so that SIGFPE, blocked while its handler
  // runs, is open again once control is back here.
  if (sigsetjmp(tp.back, 1) == 0) {
    catch_traps(&tp);
    f();
    catch_traps(nullptr);
    return true;
  }
  catch_traps(nullptr);
  // The trap can leave operands on the x87 register stack.
  fpreset();
  t = tp.trap;
  return false;
}

// The same, keeping only the trap's code.
template <class F>
bool run_catching(F&& f, int& code) {
  caught_trap t;
  const bool returned = run_catching(static_cast<F&&>(f), t);
  if (!returned) code = t.code;
  return returned;
}

}  // namespace orbset
