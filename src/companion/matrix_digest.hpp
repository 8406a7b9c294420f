// The digest of a block's matrix that ties a map line to its deck block:
// orbset-deck writes it into each map line, orbset-export compares it with
// the block it reads. It is taken of the matrix as the deck reader gives it
// back (the float bits of the lower triangle, diagonal included, row by
// row, after the order), so that both sides see the same numbers whatever
// the spelling of the cards.
#pragma once

#include <string>

#include "orbset/block.hpp"

namespace orbset::companion {

// "fnv1a64:" and 16 lowercase hex digits: FNV-1a, 64-bit, over the order
// and then each h[i][j] (j <= i < n) as 4 bytes, least significant first.
std::string matrix_digest(const block_input& b);

}  // namespace orbset::companion
