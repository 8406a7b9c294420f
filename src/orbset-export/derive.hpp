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

// Why a net charge is left out: said beside the charges wherever one is.
inline constexpr const char* charges_unknown =
    "no map: the reference electrons of a centre with h other than 0 (a heteroatom) are unknown, "
    "so its net charge is left out";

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

  // Net pi charge of each centre: its reference electrons minus its
  // population; nothing where the reference is unknown.
  std::vector<std::optional<float>> charges;
  std::vector<float> free_valence;  // sqrt(3) minus the bond orders to bonded centres

  // Set only when open_shell_degenerate: bond orders (bonded pairs and the
  // diagonal, zero elsewhere, n x n) recomputed from the coefficients with
  // the spread occupation, their diagonal, and the charges from it.
  std::vector<std::vector<float>> bond_orders_averaged;
  std::vector<float> populations_averaged;
  std::vector<std::optional<float>> charges_averaged;
  std::vector<float> free_valence_averaged;  // sqrt(3) minus the averaged bond orders
};

// Whether the block's matrix bonds centres i and j (0-based, i != j): its
// lower-triangle element exceeds the bond threshold in magnitude.
bool bonded(const block_input& in, int i, int j);

// reference[i]: the electrons the net charge of centre i + 1 is counted
// from (a carbon counts from one whatever its formal charge). Past the end
// of a shorter vector (no map) a centre with h = 0 counts as a carbon, from
// one electron, and any other centre's reference is unknown: its charge is
// left out. result must have ended normally.
derived derive(const block_input& in, const block_result& result,
               const std::vector<std::optional<int>>& reference = {});

}  // namespace orbset::exporter
