/*
 * Turns deck text into the packed triangles that the eigen-solver benchmarks time, and compares
 * the two solvers on them. pack_deck appends each block's triangle to one shared float vector,
 * noting its order and start; load copies one triangle back out, because the solvers overwrite
 * their input. Input that cannot be read or packed ends the process with status 2, a disagreement
 * between the solvers with abort.
 */
#include "packed.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "kernels/eigen.hpp"
#include "kernels/matvec.hpp"
#include "run/engine/deck/deck.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/next_block.hpp"
#include "run/engine/state.hpp"
#include "run/program/ends.hpp"

namespace orbset::bench {

// Copies the triangle alone, so later positions of av keep what an earlier block left there. b
// must be below blocks.size().
void packed_deck::load(std::size_t b, vec400& av) const {
  const packed& p = blocks[b];
  const std::size_t len = static_cast<std::size_t>(p.n * (p.n + 1) / 2);
  std::memcpy(av.v.data(), values.data() + p.at, len * sizeof(float));
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

packed_deck pack_deck(const std::string& text) {
  packed_deck d;
  // The reader carries a 64 KiB buffer and the run's state its arrays: keep
  // them off the stack.
  auto in = std::make_unique<card_reader>(text.data(), text.size());
  auto s = std::make_unique<block_storage>();
  block_cards& c = s->cards;
  vec400& av = s->work.av;
  try {
    while (next_block(*in, c)) {
      const int n = c.n;
      for (int i = 1; i <= n; ++i) in->rdrow(c.a, i);
      matvec(c.a, av, n, 1);
      if (endless(av, n)) {
        std::fprintf(stderr, "block %zu: a matrix element is not finite\n",
                     d.blocks.size() + 1);
        std::exit(2);
      }
      const std::size_t len = static_cast<std::size_t>(n * (n + 1) / 2);
      // The start is taken before the values are appended: blocks of order 2 and then 3 start at 0
      // and 3, and leave 9 floats in values.
      d.blocks.push_back({n, d.values.size()});
      d.values.insert(d.values.end(), av.v.begin(), av.v.begin() + static_cast<long>(len));
    }
  } catch (const run_failure& f) {
    error_lines(f);
    std::exit(2);
  }
  return d;
}

std::size_t check_identical(const packed_deck& d) {
  vec400 a1, r1, a2, r2;
  for (std::size_t b = 0; b < d.blocks.size(); ++b) {
    const int n = d.blocks[b].n;
    d.load(b, a1);
    d.load(b, a2);
    // Different fillings, so that a solver which leaves a position of r
    // unwritten cannot agree by accident.
    r1.v.fill(1.0f);
    r2.v.fill(2.0f);
    eigen_counts c1, c2;
    orbset::eigen(a1, r1, n, 0, &c1);
    orbset::eigen_plain(a2, r2, n, 0, &c2);
    const std::size_t tri = static_cast<std::size_t>(n * (n + 1) / 2);
    const std::size_t sq = static_cast<std::size_t>(n * n);
    // Compares only the leading values, 6 and 9 of them for order 3, since past those r1 and r2
    // may still hold their different fillings. Compared as bytes, 0.0 and -0.0 differ.
    const bool same = std::memcmp(a1.v.data(), a2.v.data(), tri * sizeof(float)) == 0 &&
                      std::memcmp(r1.v.data(), r2.v.data(), sq * sizeof(float)) == 0 &&
                      c1.levels == c2.levels && c1.sweeps == c2.sweeps &&
                      c1.rotations == c2.rotations;
    if (!same) {
      std::fprintf(stderr,
                   "FATAL: orbset::eigen and eigen_plain differ on block %zu (order %d): "
                   "the product solver no longer gives the bits of the plain form\n",
                   b + 1, n);
      std::abort();
    }
  }
  return d.blocks.size();
}

}  // namespace orbset::bench
