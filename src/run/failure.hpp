// How a failure to open, read or write a file travels up to the driver, and
// how matvec's refusal of a mode stops the run.
#pragma once

#include <string>
#include <string_view>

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

// Writes text to standard error at once, unbuffered, with write(2) alone,
// so that the handler of the signal end may use it too.
void to_stderr(std::string_view text) noexcept;

// The system's text for errno value err.
std::string syserr(int err);

}  // namespace orbset
