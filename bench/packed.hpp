// The matrices of a deck, packed as a run packs them, for timing the
// eigen-solvers without the rest of the run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/arrays.hpp"

namespace orbset::bench {

struct packed {
  int n = 0;
  std::size_t at = 0;  // first of the n(n+1)/2 values in packed_deck::values
};

struct packed_deck {
  std::vector<packed> blocks;
  std::vector<float> values;

  // Block b's packed triangle into the leading positions of av.
  void load(std::size_t b, vec400& av) const;
};

// The whole file; exits with a message when it cannot be read.
std::string read_file(const std::string& path);

// Reads every block of the deck text with the run's own reader and packs its
// matrix with matvec mode 1. Exits with the run's diagnostic when the deck is
// malformed, and with a message when a block would not converge.
packed_deck pack_deck(const std::string& text);

// Runs the product solver and the plain baseline on every block and compares
// the eigenvalue triangle, the eigenvectors and the work counts bit for bit.
// Aborts, naming the first block that differs, unless all agree. Returns the
// number of blocks compared.
std::size_t check_identical(const packed_deck& d);

}  // namespace orbset::bench
