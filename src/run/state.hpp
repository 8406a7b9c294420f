// Everything a run keeps from block to block: fixed sizes, owned by the
// driver, reused by every block and never cleared.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "run/deck/deck.hpp"

namespace orbset {

struct runstate {
  char name[title_len];  // title of the current block
  int n = 0;             // order: centres and orbitals
  int ne = 0;            // electrons
  mat20 a;               // input matrix (lower triangle), then the bonding mask
  vec400 av;             // packed triangle; eigenvalues on its diagonal
  vec400 cv;             // eigenvectors, column after column with stride n
  mat20 c;               // coefficients: row k is orbital k
  float e[nmax];         // orbital energies, increasing
  mat20 p;               // bond order / electron population matrix
  int nd = 0, nd2 = 0, n1 = 0;  // occupation counts
  float et = 0, el = 0;         // total energy, sum of the populations
  int block = 0;                // blocks started so far
};

}  // namespace orbset
