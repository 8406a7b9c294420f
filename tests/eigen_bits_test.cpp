// The product solver against the plain transcription of the method kept with
// the benchmarks (one statement per formula, every store waiting for the x87
// unit, the loops in the order the method states them): the same bits in the
// eigenvalue triangle and the vectors, and the same work, on many matrices.
// The product reorders independent work, turns pairs in double precision and
// picks the next pair before a rotation is finished; any slip in that shows
// here as a differing bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "eigen_plain.hpp"
#include "kernels/angle.hpp"
#include "kernels/eigen.hpp"

namespace orbset {
namespace {

int pos(int i, int j) { return i + (j * j - j) / 2; }  // i <= j

bool same(const float* x, const float* y, int count) {
  for (int k = 0; k < count; ++k)
    if (bits(x[k]) != bits(y[k])) return false;
  return true;
}

enum class shape { molecule, dense, coarse };

// A symmetric matrix of order n, packed. molecule: a connected chain with
// rings closed now and then, bond terms 1 or from 0.8 to 1.2, Coulomb terms
// mostly 0 (what the decks hold). dense: every element from -2 to 2 with 40 %
// of the off-diagonal ones zero. coarse: small multiples of 1/4, where equal
// values, exact products and ties abound.
void fill(vec400& a, int n, shape kind, std::mt19937& gen) {
  std::uniform_real_distribution<float> u(-2.0f, 2.0f), bond(0.8f, 1.2f), het(0.4f, 2.0f);
  std::uniform_int_distribution<int> quarter(-8, 8), pick(0, 9);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      float v = 0.0f;
      switch (kind) {
        case shape::molecule:
          if (i == j) v = pick(gen) < 2 ? het(gen) : 0.0f;
          else if (j == i + 1 || (j == i + 5 && pick(gen) < 3)) v = pick(gen) < 7 ? 1.0f : bond(gen);
          break;
        case shape::dense:
          v = (i != j && pick(gen) < 4) ? 0.0f : u(gen);
          break;
        case shape::coarse:
          v = static_cast<float>(quarter(gen)) / 4.0f;
          break;
      }
      a(pos(i, j)) = v;
    }
}

using EigenBits = fp_test;

void same_bits_on_many_matrices() {
  std::mt19937 gen(1215);
  for (const shape kind : {shape::molecule, shape::dense, shape::coarse})
    for (int n = 1; n <= 20; ++n)
      for (int trial = 0; trial < 150; ++trial) {
        vec400 a1, a2, r1, r2;
        fill(a1, n, kind, gen);
        a2 = a1;
        eigen_counts c1, c2;
        eigen(a1, r1, n, 0, &c1);
        bench::eigen_plain::eigen(a2, r2, n, 0, &c2);
        ASSERT_TRUE(same(&a1(1), &a2(1), n * (n + 1) / 2))
            << "eigenvalue triangle, shape " << static_cast<int>(kind) << " n " << n << " trial " << trial;
        ASSERT_TRUE(same(&r1(1), &r2(1), n * n))
            << "vectors, shape " << static_cast<int>(kind) << " n " << n << " trial " << trial;
        ASSERT_EQ(c1.levels, c2.levels);
        ASSERT_EQ(c1.sweeps, c2.sweeps);
        ASSERT_EQ(c1.rotations, c2.rotations);
      }
}

// With each form of the angle the machine can run: the quick one is what
// the solver uses here, the extended one what it uses elsewhere.
TEST_F(EigenBits, SameBitsAsThePlainTranscription) {
  const angle_fn chosen = rotation_angle;
  for (const angle_fn form : {angle_ext, angle_avx512}) {
    if (form == angle_avx512 && !has_avx512()) continue;
    SCOPED_TRACE(form == angle_ext ? "extended angle" : "quick angle");
    rotation_angle = form;
    same_bits_on_many_matrices();
    rotation_angle = chosen;
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace orbset
