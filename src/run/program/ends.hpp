// How a run ends: the block loop run to its end, the two lines of the error
// stop and the exception note of the normal stop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/engine/failure.hpp"
#include "run/engine/report/report.hpp"

namespace orbset {

// Runs the block loop loop() to the end of a run: a halt (a refused mode)
// ends it as the normal stop does, and the report is flushed. A run_failure,
// of the loop or of the flush, is returned, the report's complete lines
// written out quietly; nothing when the run stopped normally. Written into
// its caller, as loop() must be too, so that no frame of its own stands in
// the backtrace of the signal end.
template <class Loop>
[[gnu::always_inline]] inline std::optional<run_failure> run_to_end(report& out, Loop&& loop) {
  try {
    try {
      loop();
    } catch (run_halt&) {
    }
    out.flush();
  } catch (run_failure& f) {
    out.flush_quietly();
    return std::move(f);
  }
  return std::nullopt;
}

// The two lines of the error stop, joined by a newline, without the last
// line end; and those lines on standard error.
std::string error_text(const run_failure& f);
void error_lines(const run_failure& f);

// The exception note of the normal stop for the sticky flags raised, with
// its line end; empty when it lists nothing.
std::string exception_note(unsigned raised);

// Writes text to standard error at once, unbuffered, with write(2) alone,
// so that the handler of the signal end may use it too.
void to_stderr(std::string_view text) noexcept;

}  // namespace orbset
