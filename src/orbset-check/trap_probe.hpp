// Whether a block would end the run by a trapped floating-point exception
// (overflow or underflow in the solver or the analysis). Only the size of
// the numbers decides that, so only blocks holding numbers far from the
// usual range are worked through; the others are known to pass.
#pragma once

#include "orbset/block.hpp"

namespace orbset::check {

// refused: the block cannot be worked out at all (an infinity or a NaN
// beside a bond), so no trap can end it.
enum class trap { none, overflow, underflow, other, refused };

// Whether a block of these values needs working through at all.
bool unusual(const block_input& b);

// Runs the block's arithmetic as the program does, traps armed, and tells
// which trap, if any, ends it, or that the program refuses the block.
trap probe(const block_input& b);

}  // namespace orbset::check
