// The picture of the 1,056-centre benzenoid flake (the honeycomb as a brick
// wall of 32 rows of 33, as general_flake makes it, here with its
// coordinates): the seconds of drawing it (the picture taken from the
// solver's result, and its SVG text) beside the seconds of solving it, the
// best of ROUNDS of each, taken in turn in one run; then the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "derive_general.hpp"
#include "flake.hpp"
#include "orbset/general.hpp"
#include "picture.hpp"
#include "svg.hpp"

int main(int argc, char** argv) {
  using namespace orbset::exporter;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const orbset::bench::flake f = orbset::bench::make_flake();
  const int n = f.n;
  const std::vector<double>& h = f.h;
  map_record map;
  map.name = "flake";
  for (int c = 0; c < n; ++c) {
    map_centre m;
    m.element = "C";
    m.electrons = 1;
    m.reference = 1;
    m.x = f.x[static_cast<std::size_t>(c)];
    m.y = f.y[static_cast<std::size_t>(c)];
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
