// The chemistry a report leaves out, derived from one computed block: the
// frontier orbitals, the degenerate levels, net charges and free valences,
// and for a partly filled degenerate level the quantities that do not depend
// on how the solver happened to rotate the orbitals inside that level.
#pragma once

#include <optional>
#include <vector>

#include "orbset/block.hpp"

namespace orbset::exporter {

// Two energies (units of |beta|) closer than this belong to one level. The
// solver works in 32-bit reals and resolves a degenerate pair to a few units
// in the last place (about 1e-6 for energies of order 1), while distinct
// Hückel levels of the molecules a deck holds lie far further apart; 1e-4 is
// also the resolution of the report's printed energies. A group is built by
// chaining neighbours, so three levels each within the tolerance of the next
// form one group.
inline constexpr double degenerate_tolerance = 1e-4;

struct derived {
  // 1-based orbital indices. The HOMO is the highest orbital holding
  // electrons and the LUMO the lowest holding none, both judged with the
  // electrons of a partly filled degenerate level spread over the level (so
  // that the arbitrary choice of which partner the program filled first does
  // not decide them).
  std::optional<int> homo, lumo;
  std::vector<int> somo;          // orbitals holding strictly between 0 and 2 electrons, spread as above
  std::optional<float> gap;       // energy of the LUMO minus energy of the HOMO
  // Every level in increasing energy: its orbitals, one for a level of its
  // own, two or more for a degenerate group.
  std::vector<std::vector<int>> levels;
  std::vector<std::vector<int>> degenerate;  // the levels of two or more orbitals
  bool open_shell_degenerate = false;        // a degenerate group is partly filled

  // Electrons in each orbital with every degenerate group's electrons spread
  // evenly over the group.
  std::vector<double> occupation_spread;

  std::vector<float> charges;       // electrons brought minus population
  std::vector<float> free_valence;  // sqrt(3) minus the bond orders to bonded centres

  // Set only when open_shell_degenerate: bond orders (bonded pairs and the
  // diagonal, zero elsewhere, n x n) recomputed from the coefficients with
  // the spread occupation, their diagonal, and the charges from it.
  std::vector<std::vector<float>> bond_orders_averaged;
  std::vector<float> populations_averaged;
  std::vector<float> charges_averaged;
};

// Whether the block's matrix bonds centres i and j (0-based, i != j): its
// lower-triangle element exceeds the bond threshold in magnitude.
bool bonded(const block_input& in, int i, int j);

// brought[i]: the pi electrons centre i + 1 brings, for the charges; a
// shorter vector (no map) leaves 1 for the remaining centres. result must
// have ended normally.
derived derive(const block_input& in, const block_result& result,
               const std::vector<int>& brought = {});

}  // namespace orbset::exporter
