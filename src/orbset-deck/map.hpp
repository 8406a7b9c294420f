// The map file: one JSON line per block, in deck order, telling which atom
// of which input molecule each centre of the block is.
#pragma once

#include <string>

#include "block.hpp"
#include "graph.hpp"
#include "input.hpp"

namespace orbset::deck {

// Appends one JSON line (ended by LF) for the block of system `index` of
// `count` of a molecule to out.
void write_map_line(const origin& o, const graph& g, const std::string& title, int index,
                    int count, const block& b, std::string& out);

}  // namespace orbset::deck
