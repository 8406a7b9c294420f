// What a picture shows of one solved pi system, whichever solver answered
// it: the levels with their electrons, the frontier orbitals' coefficients,
// the charges and bond orders, and where each centre stands. The drawing
// (svg.hpp) reads only this, so that a block of a deck and a system of
// 1,000 centres are drawn by the same code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "derive.hpp"
#include "derive_general.hpp"
#include "map.hpp"
#include "orbset/block.hpp"
#include "orbset/general.hpp"

namespace orbset::exporter {

struct picture_centre {
  std::string element;               // "C" when the map says nothing
  int electrons = 1;                 // pi electrons the centre brings (2: a lone-pair donor)
  std::optional<double> x, y;        // 2D drawing coordinates, y pointing up
  std::optional<double> charge;      // net pi charge; nothing where it is unknown
};

struct picture_bond {
  int i = 0, j = 0;  // 0-based centres, i < j
  double order = 0;
};

struct picture {
  int block = 0;
  std::string title;                     // the block's title, trimmed
  std::optional<std::string> name, smiles;
  int n = 0, ne = 0;
  std::vector<double> energies;          // increasing
  std::vector<int> occupation;           // electrons in each orbital, as the solver filled them
  // Every level in increasing energy: its orbitals (0-based), one for a
  // level of its own, more for a degenerate group.
  std::vector<std::vector<int>> levels;
  std::optional<int> homo, lumo;         // 0-based
  std::vector<int> somo;                 // 0-based
  std::optional<double> gap;
  double total_energy = 0;
  bool open_shell_degenerate = false;    // charges and bond orders are then level averaged
  bool averaged = false;                 // they are level averaged here
  std::vector<picture_centre> centres;
  std::vector<picture_bond> bonds;
  // The orbitals whose lobes are drawn (0-based), each with its coefficient
  // on every centre; the other orbitals' coefficients are not kept.
  struct orbital {
    int k = 0;
    std::vector<double> c;
  };
  std::vector<orbital> drawn;

  // Every centre has both coordinates.
  bool placed() const;
  const orbital* coefficients(int k) const;
};

// The orbitals a picture draws lobes for: every orbital of the HOMO's
// level and of the LUMO's level, at most `most` of each level.
inline constexpr int most_lobes_per_level = 6;

// The picture of a deck block that ended normally; map may be null.
picture picture_of(int block, const block_input& in, const block_result& r, const derived& d,
                   const map_record* map);

// The picture of a system the general solver answered.
picture picture_of(int block, const std::string& title, const general_result& r, const derived_general& d,
                   const map_record& map);

}  // namespace orbset::exporter
