// The general solver on a benzenoid flake of 1,056 centres (the honeycomb as
// a brick wall of 32 rows of 33): the seconds of solve_general at half
// filling, the best of ROUNDS calls. With --write FILE it also writes the
// matrix as 1,056 × 1,056 doubles, row by row, for numpy to solve the same
// one (bench/general.sh).
#include "flake.hpp"
#include "orbset/general.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  int rounds = 5;
  const char* write = nullptr;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--write") == 0 && a + 1 < argc) {
      write = argv[++a];
    } else {
      rounds = std::atoi(argv[a]);
    }
  }
  const orbset::bench::flake flake = orbset::bench::make_flake();
  const int n = flake.n;
  const std::vector<double>& h = flake.h;
  if (write) {
    std::FILE* f = std::fopen(write, "wb");
    if (!f || std::fwrite(h.data(), sizeof(double), h.size(), f) != h.size() || std::fclose(f) != 0) {
      std::perror(write);
      return 1;
    }
  }
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    const orbset::general_result res = orbset::solve_general(h, n, n);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, s);
    if (res.routes.size() != 1 || res.routes[0] != orbset::general_route::alternant) return 1;
  }
  std::printf("%.4f\n", best);
}
