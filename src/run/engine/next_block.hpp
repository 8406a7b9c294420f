// The title and order cards of the next block, with the limits a block must
// keep.
#pragma once

#include "run/engine/deck/deck.hpp"
#include "run/engine/state.hpp"

namespace orbset {

// The next block's title and order cards into c; false at the end of the
// deck (its end before a title card, or an order of 0). A block of more than
// nmax centres, or of more electrons than its orbitals hold, is the error
// stop at its order card (a run_failure), as is a card the reader cannot
// take.
bool next_block(card_reader& in, block_cards& c);

}  // namespace orbset
