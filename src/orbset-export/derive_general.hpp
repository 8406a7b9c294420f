// The chemistry of a π system the general solver answered: the frontier
// orbitals, degenerate levels, net charges and free valences, by the rules
// of the exact solver's (derive.hpp), in double precision.
#pragma once

#include <optional>
#include <vector>

#include "orbset/general.hpp"

namespace orbset::exporter {

// Two energies closer than this belong to one level: the general solver
// resolves a level to about 1e-12, and distinct Hückel levels lie much
// further apart.
inline constexpr double general_degenerate_tolerance = 1e-8;

struct derived_general {
  std::optional<int> homo, lumo;  // 1-based, judged with the spread occupations
  std::vector<int> somo;
  std::optional<double> gap;
  std::vector<std::vector<int>> degenerate;
  bool open_shell_degenerate = false;
  std::vector<double> occupation_spread;
  std::vector<std::optional<double>> charges;  // reference minus population; nothing where unknown
  std::vector<double> free_valence;            // sqrt(3) minus the bond orders to bonded centres
};

// reference[i]: the electrons centre i + 1's net charge is counted from.
derived_general derive(const general_result& r, const std::vector<std::optional<int>>& reference);

}  // namespace orbset::exporter
