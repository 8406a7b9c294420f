// Packed symmetric test matrices for the solver's forms, drawn from a seeded
// generator, and a comparison of float arrays bit for bit: what the tests of
// the fast forms against the plain one share.
#pragma once

#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "common/arrays.hpp"
#include "fp_test.hpp"

namespace orbset::test {

// Position of element (i, j), i <= j, in a packed triangle.
inline int pos(int i, int j) { return i + (j * j - j) / 2; }

// The first count floats of x and y agree bit for bit.
inline bool same_bits(const float* x, const float* y, int count) {
  for (int k = 0; k < count; ++k)
    if (bits(x[k]) != bits(y[k])) return false;
  return true;
}

// molecule: a chain with rings closed now and then, bond terms 1 or from
// 0.8 to 1.2, Coulomb terms mostly 0, as in the decks (x = 0 and y = -+1
// abound). dense: every element from -2 to 2, 40 % of the couplings zero.
// coarse: multiples of 1/4, where equal values, exact results, ties and
// zero residues abound. spread: dense, with every element scaled by a power
// of two from 2^-12 to 2^12, so that pivots and couplings differ in size by
// far more than a float's precision, yet no result leaves the range. wide:
// magnitudes from 2^-60 to 2^60, where results leave the float range.
// isolated: a molecule whose last centre is cut off and holds a value that
// no rotation touches but the sort compares: a NaN, an infinity, a
// subnormal or a signed zero. odd: a molecule with one element a subnormal,
// an infinity or a NaN.
enum class shape { molecule, dense, coarse, spread, wide, isolated, odd };

inline void fill(vec400& a, int n, shape kind, std::mt19937& gen) {
  std::uniform_real_distribution<float> u(-2.0f, 2.0f), bond(0.8f, 1.2f), het(0.4f, 2.0f);
  std::uniform_int_distribution<int> quarter(-8, 8), pick(0, 9), scale(-12, 12), expo(-60, 60);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      float v = 0.0f;
      switch (kind) {
        case shape::molecule:
        case shape::isolated:
        case shape::odd:
          if (i == j) v = pick(gen) < 2 ? het(gen) : 0.0f;
          else if (j == i + 1 || (j == i + 5 && pick(gen) < 3)) v = pick(gen) < 7 ? 1.0f : bond(gen);
          break;
        case shape::dense:
          v = (i != j && pick(gen) < 4) ? 0.0f : u(gen);
          break;
        case shape::coarse:
          v = static_cast<float>(quarter(gen)) / 4.0f;
          break;
        case shape::spread:
          if (i == j || pick(gen) >= 4) {
            const float mantissa = u(gen);  // drawn before the exponent, whatever the compiler's order
            v = std::ldexp(mantissa, scale(gen));
          }
          break;
        case shape::wide:
          if (pick(gen) >= 3) {
            const int e = expo(gen);  // the exponent first, as the draws have always been made here
            v = std::ldexp(u(gen), e);
          }
          break;
      }
      a(pos(i, j)) = v;
    }
  if (kind == shape::isolated) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 0x1p-140f, -0x1p-149f, -0.0f};
    for (int i = 1; i < n; ++i) a(pos(i, n)) = 0.0f;
    a(pos(n, n)) = odd[pick(gen) % 6];
  }
  if (kind == shape::odd && n > 1) {
    const float odd[] = {0x1p-140f, -0x1p-149f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), 0x1.8p-127f};
    std::uniform_int_distribution<int> at(1, n);
    int i = at(gen), j = at(gen);
    if (i > j) std::swap(i, j);
    a(pos(i, j)) = odd[pick(gen) % 5];
  }
}

}  // namespace orbset::test
