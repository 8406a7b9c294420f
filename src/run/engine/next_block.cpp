#include "run/engine/next_block.hpp"

#include <string>

#include "run/engine/failure.hpp"
#include "run/engine/refusals.hpp"

namespace orbset {

namespace {

// Refuses, as the error stop placed at the order card just read from in, a
// block of more than nmax centres or of more electrons than its orbitals
// hold.
void check_order_card(const card_reader& in, int n, int ne) {
  // The place is put into words only for a refusal, not for every block.
  auto where = [&] {
    return "while checking the order card of " + std::string(in.name()) + ", line " +
           std::to_string(in.line());
  };
  if (n > nmax)
    throw run_failure{where(), "Order " + std::to_string(n) + " exceeds the capacity of " +
                                   std::to_string(nmax) + " centres"};
  if (ne > most_electrons(n)) {
    std::string why = too_many_electrons(n, ne);
    why.front() = 'E';  // the error stop's reason is a sentence
    throw run_failure{where(), why};
  }
}

}  // namespace

bool next_block(card_reader& in, block_cards& c) {
  if (!in.rdtitl(c.title)) return false;
  in.rdord(c.n, c.ne);
  if (c.n == 0) return false;
  check_order_card(in, c.n, c.ne);
  return true;
}

}  // namespace orbset
