// The cards of one block: title, order card, lower triangle.
#pragma once

#include <string>

#include "block.hpp"

namespace orbset::deck {

// The title of system `index` (from 1) of `count` in a molecule called
// `name`: the name, with " [index/count]" where the molecule has several
// systems, cut to the title card at a character boundary. Control
// characters become blanks, so that the title stays one card.
std::string block_title(const std::string& name, int index, int count);

// Appends the block's cards to out, each ended by LF, through the
// library's card writer (orbset/deck.hpp). Every value has been checked to
// fit its field when the set was read.
void write_block(const std::string& title, const block& b, std::string& out);

}  // namespace orbset::deck
