// The structure of one molecule as the typing sees it: what RDKit knows
// after sanitising, reduced to the few facts that decide pi membership.
// Keeping RDKit out of this header keeps it out of every file but one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbset::deck {

struct graph_atom {
  int element = 0;          // atomic number
  std::string symbol;       // "C", "N", "Cl", ...
  int charge = 0;           // formal charge
  int degree = 0;           // neighbours, implicit and explicit hydrogens included
  int hydrogens = 0;        // attached hydrogens, implicit and explicit
  int radicals = 0;         // unpaired electrons
  double x = 0, y = 0;      // 2D depiction, when one was asked for
};

// Bond orders after kekulisation: an aromatic ring arrives as alternating
// single and double bonds, so the aromatic and the Kekule form of one
// molecule give the same graph.
struct graph_bond {
  int a = 0, b = 0;  // atom indices
  int order = 1;     // 1, 2 or 3; anything else (dative, zero) is 0
};

struct graph {
  std::vector<graph_atom> atoms;
  std::vector<graph_bond> bonds;
  std::string smiles;  // as written in the input, or RDKit's for SD records
  bool has_coords = false;
};

}  // namespace orbset::deck
