// The connected parts of a π system, and whether each is alternant.
#pragma once

#include <cstddef>
#include <vector>

namespace orbset::general {

// Every centre's couplings: its neighbours (the centres it has a non-zero
// coupling with), increasing, the coupling with each, and its diagonal
// term. The solver reads the system through these alone, so that a system
// given by its bonds is never made into an n × n matrix.
struct couplings {
  std::vector<std::vector<int>> neighbours;
  std::vector<std::vector<double>> values;  // values[i][k]: with neighbours[i][k]
  std::vector<double> diagonal;
};

struct part {
  std::vector<int> centres;  // of the whole system, increasing
  // Every diagonal term zero and every coupling between the two sets:
  // side[k] is the set of centres[k].
  bool alternant = false;
  std::vector<unsigned char> side;
};

// Two centres belong to one part when a chain of non-zero couplings joins
// them; a coupling too small to count as a bond still joins them, so that
// splitting changes no level. Parts are ordered by their first centre.
std::vector<part> connected_parts(const couplings& c);

}  // namespace orbset::general
