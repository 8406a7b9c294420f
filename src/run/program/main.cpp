// orbset: Hueckel molecular-orbital calculations from the card deck
// ORBSET.DAT into the report ORBSET.OUT, both in the current directory.
// Takes no arguments; exit status 0 on the normal stop, 2 on the error stop,
// death by SIGFPE on a trapped floating-point exception.
#include <csignal>

#include "common/std_descriptors.hpp"
#include "run/program/program.hpp"

int main() {
  // Started with a standard descriptor closed, the deck or the report would
  // be opened in its place and receive the run's messages.
  if (!orbset::keep_std_descriptors_open()) return 2;
  // A report read through a pipe whose reader has gone fails its write with
  // EPIPE, which ends the run with the error stop, rather than killing it
  // without a word.
  std::signal(SIGPIPE, SIG_IGN);
  return orbset::program();
}
