// The connected parts of a π system, and whether each is alternant.
#pragma once

#include <cstddef>
#include <vector>

namespace orbset::general {

// The caller's n × n matrix, row by row, of which only the lower triangle
// (diagonal included) is read: a view, so that a system of thousands of
// centres is not copied.
struct matrix {
  int n = 0;
  const double* a = nullptr;
  double operator()(int i, int j) const {
    const auto un = static_cast<std::size_t>(n);
    return i >= j ? a[static_cast<std::size_t>(i) * un + static_cast<std::size_t>(j)]
                  : a[static_cast<std::size_t>(j) * un + static_cast<std::size_t>(i)];
  }
};

// Every centre's neighbours (the centres it has a non-zero coupling with),
// increasing, and whether its diagonal term is non-zero.
struct couplings {
  std::vector<std::vector<int>> neighbours;
  std::vector<unsigned char> on_diagonal;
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
