// What the work of a block reads and writes, in three parts: the block's
// cards as read, the solver's work arrays, and the results of the analysis.
// Fixed sizes, owned by whoever runs the blocks and reused block after
// block; nothing clears them between blocks, and nothing of a block reads
// past its order.
#pragma once

#include "common/arrays.hpp"
#include "run/engine/deck/deck.hpp"

namespace orbset {

// A block's cards.
struct block_cards {
  char title[title_len];  // the title card
  int n = 0;              // order: centres and orbitals
  int ne = 0;             // electrons
  mat20 a;                // the matrix cards (lower triangle); the analysis
                          // turns it into the bonding mask
};

// The solver's arrays.
struct block_work {
  vec400 av;  // the packed triangle; the eigenvalues on its diagonal
  vec400 cv;  // the eigenvectors, column after column with stride n
};

// The analysis of a block.
struct block_results {
  float e[nmax];  // orbital energies, increasing
  mat20 c;        // coefficients: row k is orbital k
  mat20 p;        // bond order / electron population matrix
  int nd = 0, nd2 = 0, n1 = 0;  // occupation counts
  float et = 0, el = 0;         // total energy, sum of the populations
};

// The three together, as whoever runs blocks one after another holds them.
struct block_storage {
  block_cards cards;
  block_work work;
  block_results results;
};

// Where a block stands in its deck, for the words of its refusal.
struct block_place {
  const char* deck_file;
  int number;      // blocks started so far, this one included
  int first_line;  // its title card
  int last_line;   // its last card
};

}  // namespace orbset
