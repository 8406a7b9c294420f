// orbset: Hueckel molecular-orbital calculations from the card deck
// ORBSET.DAT into the report ORBSET.OUT, both in the current directory.
// Takes no arguments; exit status 0 on the normal stop, 2 on the error stop,
// death by SIGFPE on a trapped floating-point exception.
#include "run/driver.hpp"

int main() {
  int status = orbset::program();
  // Kept from becoming a jump, so that main stays in the backtrace of the
  // signal end.
  asm volatile("" : "+r"(status));
  return status;
}
