// The solver of eight blocks side by side (eigen_lanes_avx512) against the
// plain one (eigen_plain) block by block: every block it finishes has the
// plain form's bits in the eigenvalue triangle and the vectors, and raised
// no flag in the plain form; every block whose plain run would raise a flag
// or trap is given back; and the call leaves the caller's flags alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "kernels/eigen.hpp"
#include "kernels/eigen_lanes.hpp"
#include "kernels/turn.hpp"
#include "test_matrices.hpp"

namespace orbset {
namespace {

using test::fill;
using test::pos;
using test::same_bits;
using test::shape;

struct plain_outcome {
  vec400 a, r;
  unsigned flags = 0;
};

plain_outcome plain(const vec400& a, int n) {
  fpsetup();
  plain_outcome o;
  o.a = a;
  eigen_plain(o.a, o.r, n, 0);
  o.flags = fpflags() & fp_reported;
  return o;
}

// Solves blocks (all of order n) in groups of up to eight; returns which
// were finished, and leaves them solved in place.
std::vector<bool> by_lanes(std::vector<vec400>& a, std::vector<vec400>& r, int n) {
  std::vector<bool> done(a.size());
  for (std::size_t first = 0; first < a.size(); first += eigen_lane_count) {
    vec400* pa[eigen_lane_count];
    vec400* pr[eigen_lane_count];
    const int count = static_cast<int>(std::min<std::size_t>(eigen_lane_count, a.size() - first));
    for (int k = 0; k < count; ++k) {
      pa[k] = &a[first + static_cast<std::size_t>(k)];
      pr[k] = &r[first + static_cast<std::size_t>(k)];
      pr[k]->v.fill(7.0f);  // so that a position left unwritten cannot agree by chance
    }
    fpsetup();
    const unsigned mask = eigen_lanes_avx512(pa, pr, count, n);
    EXPECT_EQ(fpflags() & fp_reported, 0u) << "the call raised a flag of its own";
    for (int k = 0; k < count; ++k) done[first + static_cast<std::size_t>(k)] = (mask >> k) & 1u;
  }
  return done;
}

using EigenLanes = fp_test;

TEST_F(EigenLanes, FinishedBlocksHaveThePlainFormsBits) {
  if (!has_eigen_lanes_avx512()) GTEST_SKIP() << "no AVX-512 on this machine";
  std::mt19937 gen(2027);
  for (const shape kind : {shape::molecule, shape::dense, shape::coarse, shape::spread}) {
    int given_back = 0;
    for (int n = 1; n <= 20; ++n) {
      // Eleven full groups and one of five: every lane, and lanes unused.
      std::vector<vec400> a(93), r(93);
      for (auto& m : a) fill(m, n, kind, gen);
      const std::vector<vec400> input = a;
      const std::vector<bool> done = by_lanes(a, r, n);
      for (std::size_t b = 0; b < a.size(); ++b) {
        const std::string where =
            "shape " + std::to_string(static_cast<int>(kind)) + " n " + std::to_string(n) + " block " +
            std::to_string(b);
        const plain_outcome p = plain(input[b], n);
        ASSERT_EQ(p.flags, 0u) << where;
        if (!done[b]) {
          ++given_back;
          continue;
        }
        ASSERT_TRUE(same_bits(a[b].v.data(), p.a.v.data(), n * (n + 1) / 2)) << "eigenvalue triangle, " << where;
        ASSERT_TRUE(same_bits(r[b].v.data(), p.r.v.data(), n * n)) << "vectors, " << where;
      }
    }
    // Nothing here comes near the ends of the range, so no block is given
    // back (an exact midpoint, common in the coarse shape, is settled in
    // the lanes).
    EXPECT_EQ(given_back, 0) << "shape " << static_cast<int>(kind);
  }
}

// Blocks whose plain run raises a flag or traps, each in a group with
// ordinary ones: only they are given back, and the others are finished
// with the plain form's bits.
TEST_F(EigenLanes, BlocksThatFlagOrTrapAreGivenBack) {
  if (!has_eigen_lanes_avx512()) GTEST_SKIP() << "no AVX-512 on this machine";
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct row {
    const char* what;
    int i, j;  // the element set in a ring of six
    float value;
    int i2 = 0, j2 = 0;  // a second one, where i2 > 0
    float value2 = 0.0f;
  } const rows[] = {
      {"a coupling whose square underflows the norm", 1, 2, 1e-25f},
      {"a coupling near the float range's top", 2, 4, 3e38f},
      {"a subnormal Coulomb term", 3, 3, 0x1p-140f},
      {"a NaN on an isolated centre", 6, 6, nan},
      {"an infinite Coulomb term", 5, 5, inf},
      {"a tiny coupling turned into an underflow", 1, 4, 0x1p-126f},
      {"pivots a unit apart at the foot of the range, halved", 1, 1, 0x1.000002p-126f, 2, 2, 0x1p-126f},
  };
  const int n = 6;
  static_assert(std::size(rows) < eigen_lane_count);
  std::vector<vec400> a(eigen_lane_count), r(eigen_lane_count);
  for (auto& m : a) {
    for (int i = 1; i < n; ++i) m(pos(i, i + 1)) = 1.0f;
    m(pos(1, n)) = 1.0f;
  }
  a[7](pos(1, 1)) = 0.5f;  // ordinary, but unlike the others
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    a[k](pos(rows[k].i, rows[k].j)) = rows[k].value;
    if (rows[k].i2 > 0) a[k](pos(rows[k].i2, rows[k].j2)) = rows[k].value2;
    if (rows[k].i == 6) {  // cut the centre off, so that only the sort compares it
      a[k](pos(5, 6)) = 0.0f;
      a[k](pos(1, 6)) = 0.0f;
    }
  }
  const std::vector<vec400> input = a;
  const std::vector<bool> done = by_lanes(a, r, n);
  for (std::size_t k = 0; k < std::size(rows); ++k) EXPECT_FALSE(done[k]) << rows[k].what;
  for (std::size_t k = std::size(rows); k < a.size(); ++k) {
    ASSERT_TRUE(done[k]) << "ordinary block " << k;
    const plain_outcome p = plain(input[k], n);
    EXPECT_TRUE(same_bits(a[k].v.data(), p.a.v.data(), n * (n + 1) / 2)) << "block " << k;
    EXPECT_TRUE(same_bits(r[k].v.data(), p.r.v.data(), n * n)) << "block " << k;
  }
}

// A turn whose double is a midpoint: where the double is the exact value,
// both forms round the same tie to even; where it is not (p c - q s is a
// hair below the midpoint between 3 + 2^-22 and 3 + 2^-21, and rounded to
// 53 bits lands on it), the extended value rounds down and the lanes must
// too. Each lane against the extended form one pair at a time, the lanes
// out of rot unchanged, and a tiny result reported.
TEST_F(EigenLanes, TurnsSettleTheirMidpoints) {
  if (!has_eigen_lanes_avx512()) GTEST_SKIP() << "no AVX-512 on this machine";
  const float c1 = 1.0f + 0x1p-23f, s1 = 0x1p-30f;
  alignas(32) float p[8] = {3.0f, 3.0f, -3.0f, 3.0f, 1.0f + 0x1p-23f, 0.75f, 5.0f, 0x1p-100f};
  alignas(32) float q[8] = {0x1p-30f, 0x1p-31f, -0x1p-30f, -0x1p-30f, 0.0f, -0.5f, 7.0f, 0x1p-100f};
  const float c[8] = {c1, c1, c1, c1, 1.5f, 0.8f, 0.6f, 0x1p-30f};
  const float s[8] = {s1, s1, s1, s1, 0.25f, 0.6f, 0.8f, 0x1p-30f};
  // Lane 6 is out of rot; lane 7's results fall below the normal range.
  const unsigned rot = 0xBF;
  float want_p[8], want_q[8];
  for (int k = 0; k < 8; ++k) {
    want_p[k] = p[k];
    want_q[k] = q[k];
    if (k != 6 && k != 7) turn_pairs_ext(&want_p[k], &want_q[k], 1, c[k], s[k]);
  }
  settle();
  const float p6 = p[6], q6 = q[6];
  const unsigned tiny = turn_lanes_avx512(p, q, c, s, rot);
  EXPECT_EQ(tiny, 0x80u);
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(bits(p[k]), bits(want_p[k])) << "lane " << k;
    EXPECT_EQ(bits(q[k]), bits(want_q[k])) << "lane " << k;
  }
  EXPECT_EQ(bits(p[0]), bits(3.0f + 0x1p-22f));  // down, not to even
  EXPECT_EQ(bits(p[6]), bits(p6));
  EXPECT_EQ(bits(q[6]), bits(q6));
}

// The caller's sticky flags survive the call, and it adds none.
TEST_F(EigenLanes, CallerFlagsAreKept) {
  if (!has_eigen_lanes_avx512()) GTEST_SKIP() << "no AVX-512 on this machine";
  vec400 a, r;
  a(pos(1, 2)) = 1.0f;
  a(pos(2, 2)) = 0.25f;
  vec400* pa[] = {&a};
  vec400* pr[] = {&r};
  fpsetup();
  volatile float tiny = 0x1p-149f;
  volatile float widened = tiny * 2.0f;  // raises the SSE denormal flag
  (void)widened;
  const unsigned before = fpflags();
  ASSERT_NE(before & fp_denormal, 0u);
  EXPECT_EQ(eigen_lanes_avx512(pa, pr, 1, 2), 1u);
  EXPECT_EQ(fpflags() & fp_reported, before & fp_reported);
}

}  // namespace
}  // namespace orbset
