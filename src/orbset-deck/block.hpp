// A pi system with its parameters: what one block of the deck holds.
#pragma once

#include <string>
#include <vector>

#include "orbset/block.hpp"

#include "graph.hpp"
#include "params.hpp"
#include "typing.hpp"

namespace orbset::deck {

struct centre {
  int atom = 0;
  std::string type;
  int electrons = 0;
  double h = 0;
  // The electrons its net pi charge is counted from: those of the neutral
  // atom it stands for (a carbon, whatever its formal charge, counts from
  // one).
  int reference = 0;
};

struct pi_bond {
  int i = 0, j = 0;  // positions in the block, i < j
  double k = 0;
};

struct block {
  std::vector<centre> centres;
  std::vector<pi_bond> bonds;
  int electrons = 0;
  int charge = 0;  // the formal charges of the centres, summed
};

// The block of a pi system in a set, or the reason it has none (put in
// reason): more centres than most_centres (a deck's block holds
// max_order; the general solver takes any number), a type without h, a
// pair without k.
bool make_block(const graph& g, const pi_system& s, const param_set& set, block& out,
                std::string& reason, std::size_t most_centres = max_order);

}  // namespace orbset::deck
