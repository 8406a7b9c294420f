// Text to graph through RDKit: the only part of orbset-deck that includes
// RDKit's headers.
#pragma once

#include <string>

#include "graph.hpp"

namespace orbset::deck {

// Either a graph or the reason there is none.
struct parsed {
  bool ok = false;
  std::string reason;
  graph g;
};

// The most atoms (hydrogens written as atoms included) a molecule may have:
// beyond it, the work on one molecule grows faster than its size, and a
// block holds at most 20 centres anyway. A larger one is refused before
// any such work.
inline constexpr unsigned max_atoms = 10000;

// Silences RDKit's own logging: every problem with a molecule is reported
// once, by orbset-deck, with the place it came from.
void quiet_rdkit();

// Parses one SMILES string and sanitises it. With coords, 2D depiction
// coordinates are computed too (they cost more than the rest together).
parsed from_smiles(const std::string& smiles, bool coords);

// The same for one SD record (a mol block, anything after "M  END" ignored);
// the graph's SMILES is RDKit's for the structure.
parsed from_molblock(const std::string& block, bool coords);

// The same for a molecule RDKit pickled (ROMol::ToBinary, Mol.ToBinary() in
// Python): the way a molecule crosses from RDKit's Python wrappers to this
// library, whatever either side was built with, as long as the pickle
// format is one this RDKit reads. The graph's SMILES is RDKit's.
parsed from_pickle(const std::string& pickle, bool coords);

}  // namespace orbset::deck
