// orbset: Hueckel molecular-orbital calculations from the card deck
// ORBSET.DAT into the report ORBSET.OUT, both in the current directory.
// Takes no arguments; exit status 0 on the normal stop, 2 on the error stop,
// death by SIGFPE on a trapped floating-point exception.
#include "run/program.hpp"

int main() { return orbset::program(); }
