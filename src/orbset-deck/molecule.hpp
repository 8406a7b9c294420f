// Text to graph through RDKit: the only part of orbset-deck that includes
// RDKit's headers.
#pragma once

#include <future>
#include <string>

#include "graph.hpp"

namespace orbset::deck {

// Either a graph or the reason there is none.
struct parsed {
  bool ok = false;
  std::string reason;
  graph g;
  // Set instead of g.smiles where the SMILES is worked out on a thread of
  // its own (from_molblock's smiles_in_background): resolve_smiles waits
  // for it.
  std::shared_future<std::string> smiles_later;
};

// Puts a SMILES worked out in the background into g.smiles, waiting for it
// first; rethrows what RDKit threw. Does nothing when there is none.
void resolve_smiles(parsed& p);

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
// the graph's SMILES is RDKit's for the structure. With
// smiles_in_background, a molecule of background_smiles_from atoms or more
// gets its SMILES (RDKit's canonical ordering, as long as the rest of the
// parse for a flake of a thousand atoms) on a thread of its own, for the
// caller to overlap with its own work on the graph.
inline constexpr unsigned background_smiles_from = 200;
parsed from_molblock(const std::string& block, bool coords, bool smiles_in_background = false);

// The same for a molecule RDKit pickled (ROMol::ToBinary, Mol.ToBinary() in
// Python): the way a molecule crosses from RDKit's Python wrappers to this
// library, whatever either side was built with, as long as the pickle
// format is one this RDKit reads. The graph's SMILES is RDKit's.
parsed from_pickle(const std::string& pickle, bool coords);

}  // namespace orbset::deck
