// The deck read block by block exactly as the program reads it: every
// condition that stops the run is an error at the card and columns the
// program's own stop names, and likely mistakes that still let the run go
// on are warnings.
#pragma once

#include <string_view>

#include "orbset-check/diagnostics.hpp"

namespace orbset::check {

// Checks the deck held in data. Reading stops at the first error, where the
// program stops too.
findings check_deck(std::string_view data);

}  // namespace orbset::check
