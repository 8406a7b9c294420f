// The deck read block by block exactly as the program reads it: every
// condition that stops the run is an error at the card and columns the
// program's own stop names, and likely mistakes that still let the run go
// on are warnings.
#pragma once

#include <functional>
#include <string_view>

#include "orbset-check/diagnostics.hpp"

namespace orbset::check {

// Checks the deck held in data. Reading stops at the first error, where the
// program stops too.
findings check_deck(std::string_view data);

// Each diagnostic as it is found, in deck order.
using sink = std::function<void(const diagnostic&)>;

// Checks the deck read from fd as its cards are taken, in bounded memory:
// each diagnostic goes to each as it is found and is not kept, so that the
// findings give only the status. Throws read_failure (cards.hpp) when a
// read fails.
findings check_deck(int fd, sink each);

}  // namespace orbset::check
