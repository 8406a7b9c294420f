/*
 * Runs the block loop on one thread or several, then turns its outcome into standard error text
 * and an exit status.
 */
#include "run/program/program_run.hpp"

#include <optional>

#include "common/fpenv.hpp"
#include "run/program/ends.hpp"
#include "run/program/parallel.hpp"
#include "run/program/serial.hpp"

namespace orbset {

int program_run(card_reader& in, report& out, block_storage& s) {
  unsigned flags = 0;  // raised on the workers of a parallel run
  const std::optional<run_failure> failed = run_to_end(out, [&]() __attribute__((always_inline)) {
    const int workers = workers_for(in.fd());
    if (workers > 1)
      blocks_parallel(in, out, workers, flags);
    else
      blocks(in, out, s);
  });
  if (failed) {
    error_lines(*failed);
    return 2;
  }
  // Floating-point flags belong to a thread, so those the workers raised are merged with this
  // thread's own.
  to_stderr(exception_note(flags | fpflags()));
  return 0;
}

}  // namespace orbset
