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

}  // namespace orbset
