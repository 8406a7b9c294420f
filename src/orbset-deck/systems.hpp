// A structure's pi systems typed and parameterised in memory, for the
// programs that solve them without writing a deck: the same typing, the
// same parameters and the same titles as the deck's blocks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "block.hpp"
#include "molecule.hpp"
#include "params.hpp"
#include "typing.hpp"

namespace orbset::deck {

struct typed_system {
  block b;
  std::string title;                  // the block's title card
  std::vector<std::string> elements;  // of each centre
  std::vector<double> x, y;           // 2D coordinates of each centre; empty without them

  int order() const { return static_cast<int>(b.centres.size()); }
  // n × n, row by row, both triangles: h on the diagonal, k on the bonds.
  std::vector<double> matrix() const;
};

// The molecule's systems, or the reason it has none (reason set, systems
// empty): a structure RDKit refused, no pi centre, a system of more than
// most_centres centres, a type or pair without parameters. name titles the
// systems; the SMILES stands in for an empty one.
std::vector<typed_system> typed_systems(const parsed& p, const std::string& name, const param_set& set,
                                        const typing_options& opt, std::size_t most_centres,
                                        std::string& reason);

}  // namespace orbset::deck
