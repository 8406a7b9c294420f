/*
 * Words the error stop that work_out throws when solve_block refuses a matrix.
 */
#include "run/engine/block_work.hpp"

#include <string>

#include "run/engine/refusals.hpp"

namespace orbset {

// Returns the failure without throwing it; the throw itself stays in the inlined caller.
run_failure not_finite_stop(const block_place& at) {
  const std::string block = std::to_string(at.number);
  return {"while diagonalising block " + block + " of " + at.deck_file + ", lines " +
              std::to_string(at.first_line) + "-" + std::to_string(at.last_line),
          "Block " + block + ": " + not_finite};
}

}  // namespace orbset
