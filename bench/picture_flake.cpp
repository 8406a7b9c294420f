// The picture of the 1,056-centre benzenoid flake (the honeycomb as a brick
// wall of 32 rows of 33, as general_flake makes it, here with its
// coordinates): the seconds of drawing it (the picture taken from the
// solver's result, and its SVG text) beside the seconds of solving it, the
// best of ROUNDS of each, taken in turn in one run; then the ratio.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "derive_general.hpp"
#include "orbset/general.hpp"
#include "picture.hpp"
#include "svg.hpp"

int main(int argc, char** argv) {
  using namespace orbset::exporter;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int rows = 32, cols = 33, n = rows * cols;
  std::vector<double> h(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  map_record map;
  map.name = "flake";
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const int c = i * cols + j;
      auto bond = [&](int a, int b) {
        h[static_cast<std::size_t>(a * n + b)] = h[static_cast<std::size_t>(b * n + a)] = 1.0;
      };
      if (j + 1 < cols) bond(c, c + 1);
      if (i + 1 < rows && (i + j) % 2 == 0) bond(c, c + cols);
      map_centre m;
      m.element = "C";
      m.electrons = 1;
      m.reference = 1;
      m.x = j * std::sqrt(3.0) / 2;
      m.y = -1.5 * i - ((i + j) % 2 == 0 ? 0.5 : 0.0);
      map.centres.push_back(m);
    }
  using clock = std::chrono::steady_clock;
  double solve_best = 1e30, draw_best = 1e30;
  std::size_t bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = clock::now();
    const orbset::general_result g = orbset::solve_general(h, n, n);
    const derived_general d = derive(g, map.references());
    const auto t1 = clock::now();
    const std::string svg = draw_picture(picture_of(1, "FLAKE", g, d, map));
    const auto t2 = clock::now();
    bytes = svg.size();
    solve_best = std::min(solve_best, std::chrono::duration<double>(t1 - t0).count());
    draw_best = std::min(draw_best, std::chrono::duration<double>(t2 - t1).count());
  }
  std::printf("solve %.4f s, draw %.4f s (%zu bytes of SVG), draw / solve %.2f\n", solve_best, draw_best, bytes,
              draw_best / solve_best);
}
