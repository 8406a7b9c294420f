// How a failure to open, read or write a file travels up to the loop that
// runs the blocks, and how matvec's refusal of a mode stops the run.
#pragma once

#include <string>

namespace orbset {

// The program's deck and report, in the current directory.
inline constexpr const char* deck_name = "ORBSET.DAT";
inline constexpr const char* report_name = "ORBSET.OUT";

// Ends the run with the error stop. `where` tells a person what the program
// was doing (step, file, line and columns); `why` is the reason text.
struct run_failure {
  std::string where;
  std::string why;
};

// Ends the run with the normal stop but without the closing line.
struct run_halt {};

// The system's text for errno value err.
std::string syserr(int err);

}  // namespace orbset
