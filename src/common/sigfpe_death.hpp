// The end of a process by SIGFPE, as an unhandled floating-point trap ends
// it: the default action restored, the signal unblocked and raised, and,
// should the process still be running, the status a shell shows for it.
#pragma once

#include <unistd.h>

#include <csignal>

namespace orbset {

[[noreturn]] inline void die_of_sigfpe() {
  ::signal(SIGFPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGFPE);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGFPE);
  ::_exit(128 + SIGFPE);
}

}  // namespace orbset
