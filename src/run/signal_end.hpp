// The end of a run by a trapped floating-point exception.
#pragma once

namespace orbset {

class report;

// Installs the SIGFPE handler. When it fires it writes the signal texts and a
// backtrace to standard error, writes out the complete report lines held by
// *out (if set), and ends the process by SIGFPE itself, so that a shell sees
// how the run died.
void install_signal_end();
void signal_end_report(report* out);

}  // namespace orbset
