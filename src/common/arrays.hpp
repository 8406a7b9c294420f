// The fixed-size arrays every part of a run shares. A block of order n uses
// only the leading n x n corner of a mat20 and the leading positions of a
// vec400; the arrays are owned by whoever runs the blocks and reused block
// after block.
#pragma once

#include <array>
#include <cstddef>

namespace orbset {

// Largest order a block may have; every array below is sized by it.
inline constexpr int nmax = 20;

// 20 x 20 reals, element (i, j) = row i, column j, indices from 1, stored
// column by column with leading dimension 20.
struct mat20 {
  std::array<float, nmax * nmax> v{};

  float& operator()(int i, int j) { return v[idx(i, j)]; }
  float operator()(int i, int j) const { return v[idx(i, j)]; }

  // Address of a(i, j); a row of the matrix is then a stride-20 sequence.
  const float* at(int i, int j) const { return &v[idx(i, j)]; }

  static constexpr std::size_t idx(int i, int j) {
    return static_cast<std::size_t>((j - 1) * nmax + (i - 1));
  }
};

// 400 reals with indices from 1: a packed triangle, or an n x n matrix stored
// column by column with stride n.
struct vec400 {
  std::array<float, nmax * nmax> v{};

  float& operator()(int k) { return v[static_cast<std::size_t>(k - 1)]; }
  float operator()(int k) const { return v[static_cast<std::size_t>(k - 1)]; }
};

// Positions before column i of a packed triangle: element (i, j), i <= j,
// lies at i + tri(j).
constexpr int tri(int i) { return (i * i - i) / 2; }

}  // namespace orbset
