/*
 * Tests the two counts of an order card, centres first, and throws run_failure for the first one
 * too large, placed at the deck's current line.
 */
#include "run/limits.hpp"

#include <string>

#include "common/arrays.hpp"
#include "run/deck/deck.hpp"
#include "run/failure.hpp"

namespace orbset {

void check_order_card(const deck& in, const char* name, int n, int ne) {
  // The place is put into words only for a refusal, not for every block.
  auto where = [&] {
    return "while checking the order card of " + std::string(name) + ", line " +
           std::to_string(in.line());
  };
  if (n > nmax)
    throw run_failure{where(), "Order " + std::to_string(n) + " exceeds the capacity of " +
                                   std::to_string(nmax) + " centres"};
  // A negative n counts as no orbitals; with n = 3 the limit is 6, so ne = 7 is refused.
  const int most = 2 * (n > 0 ? n : 0);
  if (ne > most)
    throw run_failure{where(), "Electron count " + std::to_string(ne) + " exceeds " +
                                   std::to_string(most) + ", two for each of the " +
                                   std::to_string(n > 0 ? n : 0) + " orbitals"};
}

}  // namespace orbset
