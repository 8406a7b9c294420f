// Exact decimal to 32-bit conversion for the real fields of the deck.
#pragma once

#include <cstdint>

namespace orbset {

// The value (-1)^neg * digits * 10^exp10, rounded once to the nearest 32-bit
// IEEE value, ties to even. Beyond the largest finite value it gives infinity
// of its sign, below half the smallest subnormal zero of its sign, and in
// between a correctly rounded subnormal. Integer arithmetic only: no
// floating-point flag is raised and no trap can fire.
float decimal_to_float(bool neg, std::uint64_t digits, int exp10);

// The same value and rounding for digits * 10^-places, 0 <= places <= 9: the
// plain decimal of a deck field, worked out in 64-bit integers with one
// multiplication by a reciprocal of 10^places. Gives exactly the bits of
// decimal_to_float(neg, digits, -places), to which other places are passed.
float short_decimal(bool neg, std::uint32_t digits, int places);

}  // namespace orbset
