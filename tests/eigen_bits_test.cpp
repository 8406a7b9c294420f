// The scheduled solver (eigen_avx2) against the plain one (eigen_plain, one
// short function per step, every store waiting for the x87 unit, the loops
// in their natural order): the same bits in the eigenvalue triangle and the
// vectors, the same work, the same floating-point flags, and traps on the
// same matrices. The scheduled form reorders independent work, turns pairs
// in double precision and picks the next pair before a rotation is
// finished; any slip in that shows here as a differing bit or flag.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "kernels/angle.hpp"
#include "kernels/eigen.hpp"
#include "test_matrices.hpp"

namespace orbset {
namespace {

using test::fill;
using test::pos;
using test::shape;

bool same(const float* x, const float* y, int count) { return test::same_bits(x, y, count); }

struct outcome {
  vec400 a, r;
  eigen_counts counts;
  unsigned flags = 0;
};

// One call in the run's mode, from clear flags.
outcome solve(eigen_fn form, const vec400& a, int n) {
  fpsetup();
  outcome o;
  o.a = a;
  o.r.v.fill(7.0f);  // so that a position left unwritten cannot agree by chance
  form(o.a, o.r, n, 0, &o.counts);
  o.flags = fpflags();
  return o;
}

void same_as_plain_on_many_matrices() {
  std::mt19937 gen(1215);
  for (const shape kind : {shape::molecule, shape::dense, shape::coarse, shape::isolated})
    for (int n = 1; n <= 20; ++n)
      for (int trial = 0; trial < 150; ++trial) {
        vec400 a;
        fill(a, n, kind, gen);
        const outcome fast = solve(eigen_avx2, a, n), plain = solve(eigen_plain, a, n);
        const std::string where =
            "shape " + std::to_string(static_cast<int>(kind)) + " n " + std::to_string(n) + " trial " +
            std::to_string(trial);
        ASSERT_TRUE(same(fast.a.v.data(), plain.a.v.data(), n * (n + 1) / 2)) << "eigenvalue triangle, " << where;
        ASSERT_TRUE(same(fast.r.v.data(), plain.r.v.data(), n * n)) << "vectors, " << where;
        ASSERT_EQ(fast.counts.levels, plain.counts.levels) << where;
        ASSERT_EQ(fast.counts.sweeps, plain.counts.sweeps) << where;
        ASSERT_EQ(fast.counts.rotations, plain.counts.rotations) << where;
        ASSERT_EQ(fast.flags, plain.flags) << where;
        // A NaN eigenvalue is compared in the sort, and a signalling
        // comparison says so.
        if (kind == shape::isolated && n > 1 && std::isnan(a(pos(n, n)))) {
          ASSERT_TRUE(plain.flags & fp_invalid) << where;
        }
      }
}

using EigenBits = fp_test;

// With each form of the angle the machine can run: the quick one is what
// the scheduled solver uses here, the x87 one what it uses elsewhere.
TEST_F(EigenBits, ScheduledFormGivesThePlainFormsBitsAndFlags) {
  if (!has_eigen_avx2()) GTEST_SKIP() << "no AVX2 and FMA on this machine";
  const angle_fn chosen = rotation_angle;
  for (const angle_fn form : {angle_ext, angle_avx512}) {
    if (form == angle_avx512 && !has_avx512()) continue;
    SCOPED_TRACE(form == angle_ext ? "x87 angle" : "quick angle");
    rotation_angle = form;
    same_as_plain_on_many_matrices();
    rotation_angle = chosen;
    if (HasFatalFailure()) return;
  }
}

// Solves in the run's mode and exits with 0, or dies of SIGFPE if a store
// traps.
void solve_and_exit(eigen_fn form, vec400 a, int n) {
  std::signal(SIGFPE, SIG_DFL);  // not a sanitizer's own handler
  fpsetup();
  vec400 r;
  form(a, r, n, 0, nullptr);
  settle();
  std::exit(0);
}

// A turn whose result falls below the normal range traps in both forms: one
// of the pairs below the pivots (turned one at a time by the scheduled form)
// and four above them (turned as one AVX2 group). Without the tiny element
// neither traps.
TEST_F(EigenBits, BothFormsTrapOnTheSameMatrices) {
  struct row {
    const char* what;
    int n;
    float tiny;
    bool traps;
  } const rows[] = {
      {"below the pivots", 3, 0x1p-126f, true},
      {"above the pivots", 8, 0x1p-126f, true},
      {"below the pivots, normal", 3, 0x1p-100f, false},
      {"above the pivots, normal", 8, 0x1p-100f, false},
  };
  for (const auto& rw : rows) {
    // a(1, 2) comes first in the norm, so that the tiny squares join a sum
    // far inside the normal range.
    vec400 a;
    a(pos(1, 2)) = 1.0f;
    if (rw.n == 3) {  // the pair (1, 2) turns (1, 3) with (2, 3)
      a(pos(1, 3)) = rw.tiny;
    } else {  // the pair (5, 6) turns (i, 5) with (i, 6) for i = 1 .. 4
      a(pos(5, 6)) = 1.0f;
      a(pos(3, 5)) = rw.tiny;
      a(pos(4, 5)) = rw.tiny;
    }
    for (const eigen_fn form : {eigen_plain, eigen_avx2}) {
      if (form == eigen_avx2 && !has_eigen_avx2()) continue;
      SCOPED_TRACE(std::string(rw.what) + (form == eigen_plain ? ", plain" : ", scheduled"));
      if (rw.traps)
        EXPECT_EXIT(solve_and_exit(form, a, rw.n), ::testing::KilledBySignal(SIGFPE), "");
      else
        EXPECT_EXIT(solve_and_exit(form, a, rw.n), ::testing::ExitedWithCode(0), "");
    }
  }
}

}  // namespace
}  // namespace orbset
