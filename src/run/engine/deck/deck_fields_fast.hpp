// The fast form of the deck's real fields: the bits of realval
// (deck_fields.hpp) for every text, with the plain decimals that make nearly
// every field of a deck read in 64-bit integer arithmetic, and every other
// text handed to realval.
#pragma once

#include <cstdint>

namespace orbset {

// realval's verdict and value for every text.
bool realval_fast(const char* s, int len, float& out);

// (-1)^neg * digits * 10^-places for 0 <= places <= 9, rounded once to the
// nearest 32-bit value, ties to even: the plain decimal of a field, worked
// out in 64-bit integers with one multiplication by a reciprocal of
// 10^places. Integer arithmetic only: no floating-point flag is raised.
float short_decimal(bool neg, std::uint32_t digits, int places);

}  // namespace orbset
