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
//
// charges[i] is the formal charge centre i carries inside the pi system:
// the number of electrons it brings beyond (negative) or short of
// (positive) the atom it stands for when neutral. A carbocation carries +1,
// a carbanion or a phenoxide O- -1; the N+ and O- of a nitro group or an
// N-oxide carry none, since their types already count the group as its
// neutral form. The electrons of the type plus this charge is the
// reference a net pi charge is counted from, so that a block's net charges
// add up to the sum of these charges.
struct pi_system {
  std::vector<int> atoms;
  std::vector<std::string> types;
  std::vector<int> charges;
  std::vector<std::pair<int, int>> bonds;
};

// The pi systems of a molecule, ordered by their first atom. A centre with
// no pi neighbour is no system and is left out. An sp carbon between two
// double bonds (allene, ketene, CO2, isocyanate, carbodiimide, cumulene)
// has two p orbitals at right angles, one for each bond: it is a centre of
// two systems, one in each plane. A triple bond keeps one p orbital per atom
// and its second pi bond, orthogonal to the first, stays out of every
// system.
std::vector<pi_system> find_pi_systems(const graph& g, const typing_options& opt);

}  // namespace orbset::deck
