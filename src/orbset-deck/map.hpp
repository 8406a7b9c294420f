// The map file: one JSON line per block, in deck order, telling which atom
// of which input molecule each centre of the block is.
#pragma once

#include <string>

#include "block.hpp"
#include "graph.hpp"

namespace orbset::deck {

struct origin {
  std::string file;    // as named on the command line; "-" for standard input
  long line = 0;       // line of the SMILES, or first line of the SD record
  long record = 0;     // SD record number from 1; 0 for SMILES input
  std::string name;    // the molecule's name, possibly empty
};

// Appends one JSON line (ended by LF) for the block of system `index` of
// `count` of a molecule to out.
void write_map_line(const origin& o, const graph& g, const std::string& title, int index,
                    int count, const block& b, std::string& out);

}  // namespace orbset::deck
