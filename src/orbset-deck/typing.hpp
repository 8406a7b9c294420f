// Which atoms are pi centres, of which type, and how they split into
// separate pi systems.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "graph.hpp"

namespace orbset::deck {

struct typing_options {
  bool halogens = true;  // F, Cl, Br, I on a pi atom as two-electron centres
  bool methyl = false;   // CH3 on a pi carbon as the two-electron pseudo-atom Me
};

// One pi system: its centres in ascending atom order with their types, and
// its bonds as pairs of positions in that order (first < second).
struct pi_system {
  std::vector<int> atoms;
  std::vector<std::string> types;
  std::vector<std::pair<int, int>> bonds;
};

// The pi systems of a molecule, ordered by their first atom. A centre with
// no pi neighbour is no system and is left out.
std::vector<pi_system> find_pi_systems(const graph& g, const typing_options& opt);

}  // namespace orbset::deck
