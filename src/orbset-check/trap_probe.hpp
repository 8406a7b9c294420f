// Whether a block would end the run by a trapped floating-point exception
// (overflow or underflow in the solver or the analysis). Only the size of
// the numbers decides that, so only blocks holding numbers far from the
// usual range are worked through; the others are known to pass.
#pragma once

#include "common/arrays.hpp"

namespace orbset::check {

enum class trap { none, overflow, underflow, other };

// Whether a block of these values needs working through at all.
bool unusual(const mat20& a, int n);

// Runs the block's arithmetic as the program does, traps armed, and tells
// which trap, if any, ends it.
trap probe(const mat20& a, int n, int ne);

}  // namespace orbset::check
