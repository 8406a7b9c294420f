// The connected parts of a π system, and whether each is alternant.
#pragma once

#include <vector>

namespace orbset::general {

// A full n × n symmetric matrix, column by column (which is row by row, the
// matrix being symmetric): the layout LAPACK takes.
struct matrix {
  int n = 0;
  std::vector<double> a;
  double operator()(int i, int j) const { return a[static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)]; }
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
std::vector<part> connected_parts(const matrix& h);

}  // namespace orbset::general
