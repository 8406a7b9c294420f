// deck_eigen DECK [REPEATS]
//
// Packs every block of DECK as a run does and times the eigen-solver alone
// over all of them: the product solver and the plain baseline, alternately,
// REPEATS times each (default 7). Prints the medians and the spread in
// blocks per second, the speed-up of the product solver, and a last line of
// key=value pairs for scripts. Both solvers must agree bit for bit on every
// block first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fpenv.hpp"
#include "kernels/eigen.hpp"
#include "packed.hpp"

namespace {

using namespace orbset;

vec400 av, cv;  // reused by every block, as in a run
float sink;

double pass(const bench::packed_deck& d, eigen_fn f) {
  const auto t0 = std::chrono::steady_clock::now();
  float sum = 0;
  for (std::size_t b = 0; b < d.blocks.size(); ++b) {
    d.load(b, av);
    f(av, cv, d.blocks[b].n, 0, nullptr);
    sum = st(ext{sum} + av(1));
  }
  const auto t1 = std::chrono::steady_clock::now();
  sink = sum;
  return std::chrono::duration<double>(t1 - t0).count();
}

struct stats {
  double median, lo, hi;
};

stats summary(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  const std::size_t k = t.size();
  const double med = k % 2 ? t[k / 2] : (t[k / 2 - 1] + t[k / 2]) / 2;
  return {med, t.front(), t.back()};
}

void line(const char* what, const stats& s, std::size_t blocks) {
  const double nb = static_cast<double>(blocks);
  std::printf("%-22s %9.4f s median (%.4f .. %.4f)  %10.0f blocks/s (%.0f .. %.0f)\n", what,
              s.median, s.lo, s.hi, nb / s.median, nb / s.hi, nb / s.lo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s DECK [REPEATS]\n", argv[0]);
    return 2;
  }
  const int repeats = argc == 3 ? std::atoi(argv[2]) : 7;
  if (repeats < 1) {
    std::fprintf(stderr, "REPEATS must be at least 1\n");
    return 2;
  }
  // The run's own floating-point mode: extended precision, traps on.
  fpsetup();

  const bench::packed_deck d = bench::pack_deck(bench::read_file(argv[1]));
  if (d.blocks.empty()) {
    std::fprintf(stderr, "%s holds no molecule block\n", argv[1]);
    return 2;
  }
  bench::check_identical(d);
  std::printf("%zu blocks; orbset::eigen and eigen_plain agree bit for bit on all of them\n",
              d.blocks.size());

  pass(d, orbset::eigen);  // warm-up of caches and branch predictors
  pass(d, orbset::eigen_plain);
  std::vector<double> prod, plain;
  for (int k = 0; k < repeats; ++k) {
    prod.push_back(pass(d, orbset::eigen));
    plain.push_back(pass(d, orbset::eigen_plain));
  }
  const stats p = summary(prod), q = summary(plain);
  line("eigen (product)", p, d.blocks.size());
  line("eigen_plain (baseline)", q, d.blocks.size());
  std::printf("speed-up of the product solver: %.3f (median plain / median product)\n",
              q.median / p.median);
  std::printf("blocks=%zu eigen_s=%.6f eigen_lo=%.6f eigen_hi=%.6f plain_s=%.6f plain_lo=%.6f "
              "plain_hi=%.6f speedup=%.4f\n",
              d.blocks.size(), p.median, p.lo, p.hi, q.median, q.lo, q.hi, q.median / p.median);
  return 0;
}
