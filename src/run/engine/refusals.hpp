// The reasons for refusing a block that the program's error stop and the
// library's refused block both give.
#pragma once

#include <string>

#include "orbset/block.hpp"

namespace orbset {

// A block of order n given ne electrons, more than its orbitals hold; the
// error stop begins the sentence with a capital.
inline std::string too_many_electrons(int n, int ne) {
  return "electron count " + std::to_string(ne) + " exceeds " +
         std::to_string(most_electrons(n)) + ", two for each of the " +
         std::to_string(n > 0 ? n : 0) + " orbitals";
}

// A matrix that reaches the solver with an infinity or a NaN beside a bond.
inline constexpr const char* not_finite =
    "a matrix element is not finite, so the eigen-solver cannot converge";

}  // namespace orbset
