// What the tests of the arithmetic share: the run's floating-point mode and
// a float's bit pattern, for comparing results bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "common/fpenv.hpp"

namespace orbset {

// A test in the run's floating-point mode (extended precision, traps on),
// with everything masked again afterwards for the test framework.
class fp_test : public ::testing::Test {
 protected:
  void SetUp() override { fpsetup(); }
  void TearDown() override { fpquiet(); }
};

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace orbset
