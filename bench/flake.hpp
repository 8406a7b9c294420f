// The benzenoid flake the large-system benchmarks share: the honeycomb drawn
// as a brick wall of rows × cols centres (32 × 33 = 1,056 by default), every
// centre bonded to its right neighbour and, on alternate places, to the one
// below, with each centre's place in bond lengths.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace orbset::bench {

struct flake {
  int n = 0;
  std::vector<double> h;     // n × n, row by row: 1 for a bond, else 0
  std::vector<double> x, y;  // each centre's place
};

inline flake make_flake(int rows = 32, int cols = 33) {
  flake f;
  f.n = rows * cols;
  const auto n = static_cast<std::size_t>(f.n);
  f.h.assign(n * n, 0.0);
  auto bond = [&](int a, int b) {
    f.h[static_cast<std::size_t>(a) * n + static_cast<std::size_t>(b)] =
        f.h[static_cast<std::size_t>(b) * n + static_cast<std::size_t>(a)] = 1.0;
  };
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const int c = i * cols + j;
      if (j + 1 < cols) bond(c, c + 1);
      if (i + 1 < rows && (i + j) % 2 == 0) bond(c, c + cols);
      f.x.push_back(j * std::sqrt(3.0) / 2);
      f.y.push_back(-1.5 * i - ((i + j) % 2 == 0 ? 0.5 : 0.0));
    }
  return f;
}

}  // namespace orbset::bench
