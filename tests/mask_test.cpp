// The clearing of small bond orders and the bonding mask: the SSE2 form
// against the plain one, bit for bit and flag for flag, on random matrices
// full of values at and around the threshold; and a table of single
// elements worked out by hand, for both forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "common/fpenv.hpp"
#include "fp_test.hpp"
#include "run/engine/analysis/mask.hpp"

namespace orbset {
namespace {

using Mask = fp_test;
using mask_fn = void (*)(mat20&, mat20&, int);

constexpr float t = mask_threshold;
const float nan = std::numeric_limits<float>::quiet_NaN();
const float above = std::nextafter(t, 1.0f), below = std::nextafter(t, 0.0f);

struct masked {
  mat20 p, a;
  unsigned flags;
};

masked run(mask_fn form, const mat20& p, const mat20& a, int n) {
  fpsetup();
  masked m{p, a, 0};
  form(m.p, m.a, n);
  m.flags = fpflags();
  return m;
}

#if !ORBSET_PORTABLE  // the portable build has no SSE2 form
// Values where the tests decide: the threshold itself and its neighbours,
// signed zeros, subnormals, tiny and ordinary bond orders, and the deck's 1.
float value(std::mt19937& gen) {
  const float pool[] = {t,    -t,      above, -above, below,    -below,     0.0f, -0.0f, 0x1p-140f,
                        -0x1p-149f, 8.4e-8f, -0.4472136f, 0.8944272f, 1.0f, -1.0f, 2.0f, 1e30f};
  std::uniform_int_distribution<int> pick(0, sizeof pool / sizeof pool[0] - 1);
  return pool[pick(gen)];
}

TEST_F(Mask, Sse2FormGivesThePlainFormsBitsAndFlags) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int n = 0; n <= nmax; ++n)
    for (int trial = 0; trial < 200; ++trial) {
      // Every element of both arrays is set, also outside the n x n corner,
      // which neither form may touch or let raise a flag; NaNs only there
      // and on the diagonal of a, which the mask overwrites before testing.
      mat20 p, a;
      for (int j = 1; j <= nmax; ++j)
        for (int i = 1; i <= nmax; ++i) {
          const bool corner = i <= n && j <= n;
          p(i, j) = !corner && coin(gen) == 0 ? nan : value(gen);
          a(i, j) = (!corner || i == j) && coin(gen) == 0 ? nan : value(gen);
        }
      const masked fast = run(bond_mask_sse2, p, a, n), plain = run(bond_mask_plain, p, a, n);
      const std::string where = "n " + std::to_string(n) + " trial " + std::to_string(trial);
      for (std::size_t k = 0; k < p.v.size(); ++k) {
        ASSERT_EQ(bits(fast.p.v[k]), bits(plain.p.v[k])) << "p at " << k << ", " << where;
        ASSERT_EQ(bits(fast.a.v[k]), bits(plain.a.v[k])) << "a at " << k << ", " << where;
      }
      ASSERT_EQ(fast.flags, plain.flags) << where;
    }
}
#endif

// One off-diagonal element (2, 1) of order 2, the rest zero, and what both
// forms make of it. The flags beside inexact that it raises: the denormal
// flag for a subnormal compared, the invalid flag for a NaN compared.
TEST_F(Mask, SingleElementsWorkedOutByHand) {
  const struct {
    const char* what;
    float p, a;      // before
    std::uint32_t p_after, a_after;
    unsigned flags;
  } rows[] = {
      {"bonded", -0.4472136f, 1.0f, bits(-0.4472136f), bits(1.0f), 0},
      {"not bonded: the order keeps its sign", -0.4472136f, 0.0f, 0x80000000u, 0, 0},
      {"small order cleared to +0", -8.4e-8f, 1.0f, 0, bits(1.0f), 0},
      {"order at the threshold stays", t, -2.0f, bits(t), bits(1.0f), 0},
      {"input at the threshold: no bond", 0.5f, -t, 0, 0, 0},
      {"input just above: bond", 0.5f, above, bits(0.5f), bits(1.0f), 0},
      {"input just below: no bond", -0.5f, below, 0x80000000u, 0, 0},
      {"subnormal order", 0x1p-140f, 1.0f, 0, bits(1.0f), fp_denormal},
      {"subnormal input", 0.5f, -0x1p-149f, 0, 0, fp_denormal},
      {"NaN order", nan, 1.0f, bits(nan), bits(1.0f), fp_invalid},
  };
#if ORBSET_PORTABLE
  for (const mask_fn form : {bond_mask_plain})
#else
  for (const mask_fn form : {bond_mask_plain, bond_mask_sse2})
#endif
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (form == bond_mask_plain ? ", plain" : ", SSE2"));
      mat20 p, a;
      p(2, 1) = r.p;
      a(2, 1) = r.a;
      a(1, 1) = nan;  // the diagonal of the mask is 1 whatever it held
      const masked m = run(form, p, a, 2);
      EXPECT_EQ(bits(m.p(2, 1)), r.p_after);
      EXPECT_EQ(bits(m.a(2, 1)), r.a_after);
      EXPECT_EQ(bits(m.a(1, 1)), bits(1.0f));
      EXPECT_EQ(bits(m.a(2, 2)), bits(1.0f));
      EXPECT_EQ(m.flags & ~unsigned{fp_inexact}, r.flags);
    }
}

}  // namespace
}  // namespace orbset
