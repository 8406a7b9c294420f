/*
 * Builds the closing texts of a run as strings and writes text straight to descriptor 2,
 * error_lines adding the last line end that error_text leaves off.
 */
#include "run/program/ends.hpp"

#include <unistd.h>

#include <cerrno>

#include "common/fpenv.hpp"

namespace orbset {

std::string error_text(const run_failure& f) {
  return "orbset: " + f.where + "\nRun-time error: " + f.why;
}

void error_lines(const run_failure& f) { to_stderr(error_text(f) + "\n"); }

std::string exception_note(unsigned raised) {
  static constexpr struct {
    unsigned flag;
    const char* name;
  } listed[] = {{fp_invalid, "IEEE_INVALID_FLAG"},
                {fp_divzero, "IEEE_DIVIDE_BY_ZERO"},
                {fp_overflow, "IEEE_OVERFLOW_FLAG"},
                {fp_underflow, "IEEE_UNDERFLOW_FLAG"},
                {fp_denormal, "IEEE_DENORMAL"}};
  std::string note = "Note: The following floating-point exceptions are signalling:";
  bool any = false;
  // Names come out in the table's order, and bits outside the table add nothing.
  for (const auto& l : listed)
    if (raised & l.flag) {
      note += std::string(" ") + l.name;
      any = true;
    }
  return any ? note + "\n" : std::string();
}

void to_stderr(std::string_view text) noexcept {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left) {
    const ssize_t k = ::write(2, p, left);
    // An interrupted write is tried again, a short one goes on from where it stopped, and any
    // other error drops the rest silently.
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    p += k;
    left -= static_cast<std::size_t>(k);
  }
}

}  // namespace orbset
