// What the tests of orbset-export share: decks built from a list of bonds,
// and programs (orbset-export, orbset, python3, rsvg-convert) run in a
// directory of the test's own with their output collected.
#pragma once

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "e2e.hpp"

namespace orbset::test {

struct bond {
  int i, j;  // 0-based centres
  double k;
};

// One block of a deck: title card, order card and the lower triangle, each
// value in a five-column field with two decimals.
std::string deck_block(const std::string& title, int ne, const std::vector<double>& h,
                       const std::vector<bond>& bonds);

// Bonds of a ring or a chain of n centres, all with k = 1.
std::vector<bond> ring(int n);
std::vector<bond> chain(int n);

using ran = outcome;

// Runs argv[0] (a path, or a name looked up in PATH) in dir (run_program).
ran run_in(const std::filesystem::path& dir, const std::vector<std::string>& argv);

}  // namespace orbset::test
