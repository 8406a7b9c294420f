// Why a double can stand in for the extended format before a 32-bit store.
//
// The run's formulas round an exact value v twice: to a 64-bit significand
// in the x87 unit and then to 24 bits by the store. Several fast forms work
// v out in double precision instead, rounded once to 53 bits (h), and
// convert h to float. The two ways agree except at 24-bit midpoints:
//
//   A midpoint between neighbouring normal floats has 25 significant bits,
//   so rounding v to 53 or to 64 bits may land on a midpoint but never cross
//   one. Unless h is itself a midpoint, v, round64(v) and h lie strictly on
//   the same side of every midpoint and all round to the same float. In the
//   bits of a normal double, a midpoint of its binade reads 1 then 28 zeros
//   in the low 29 of the 52 fraction bits (on_midpoint()).
//
//   Where h is a midpoint, the two ways may differ (round64(v) can lie just
//   off it), and the fast form must use the extended formula, or show that
//   h is v itself.
//
//   A fast form whose double is only close to v (within some units of its
//   last bit, not correctly rounded) asks instead that h lie further than
//   that bound from any midpoint (clear_of_midpoints()).
//
//   The argument needs the result to be a normal float. Below the normal
//   range the float's spacing is coarser than 24 bits, its midpoints have
//   fewer significant bits and the test above does not see them: fed
//   p = 2^-127, c = 1 + 2^-23, q = -2^-92, s = 2^-93, p c - q s is
//   2^-127 + 2^-150 + 2^-185, whose double drops the last term and rounds to
//   even (0x00400000) where the extended value rounds up (0x00400001). So a
//   fast form either routes tiny results to the extended formula itself, or
//   runs only while the x87 unit traps underflow (underflow_traps()), with
//   an sse_traps in force: then a tiny result ends the run at its conversion
//   just as the x87 store would have, both detecting tininess after
//   rounding, before any subnormal is stored. Overflow needs nothing of the
//   kind: the rounded values agree, so both ways overflow together.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "common/fpenv.hpp"

namespace orbset::midpoint {

// The low 29 fraction bits of a double, and their value at a midpoint
// between neighbouring floats of the double's binade.
inline constexpr std::uint64_t low29 = 0x1FFFFFFF;
inline constexpr std::uint64_t tie = 0x10000000;

// h lies on a 24-bit midpoint: converting it may round otherwise than the
// extended value it stands for.
inline bool on_midpoint(double h) { return (std::bit_cast<std::uint64_t>(h) & low29) == tie; }

// The same for four doubles: all ones in the lanes that lie on a midpoint.
__attribute__((target("avx2"))) inline __m256i on_midpoint(__m256d h) {
  return _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_castpd_si256(h), _mm256_set1_epi64x(low29)),
                            _mm256_set1_epi64x(tie));
}

// d lies more than margin units of its last bit away from every midpoint:
// every value within that bound of d converts to the float d converts to.
// (Midpoints outside d's binade lie at least 2^28 units away.)
inline bool clear_of_midpoints(double d, std::uint64_t margin) {
  const std::uint64_t low = std::bit_cast<std::uint64_t>(d) & low29;
  return low - tie + margin > 2 * margin;  // unsigned: |low - tie| > margin
}

// The x87 unit traps underflow: the condition under which a fast form that
// does not route tiny results to the extended formula may run.
inline bool underflow_traps() {
  std::uint16_t cw = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  return (cw & fp_underflow) == 0;
}

}  // namespace orbset::midpoint
