// Double precision standing in for formulas of the software extended form,
// where a proof shows that it stores the same float and raises the same
// flags. Each user works its formula out in double precision, then asks one
// of the two questions below; where the answer is no, it evaluates the
// extended formula after all, so that everything unusual (a subnormal or
// non-finite operand, a result that overflows, underflows or lies too near
// a rounding boundary) goes the way the plain form goes, flags and traps
// included. Portable build only (included after fpenv_soft.hpp).
#pragma once

#include <bit>
#include <cstdint>

#include "common/fpenv.hpp"

namespace orbset::soft {

// The flag that nearly every store raises: once up, nothing needs to find
// out again whether a result was exact.
[[gnu::always_inline]] inline bool inexact_known() { return state.flags & inexact; }

// d is the exact value of a formula, which the extended form holds exactly
// too (a product of two floats, for one): the store rounds it once either
// way. Gives that rounding in f, raising inexact unless it is d itself,
// where f is zero or normal and finite; false, with nothing raised, where
// the store would overflow or underflow.
[[gnu::always_inline]] inline bool exact_store(double d, float& f) {
  const auto b = std::bit_cast<std::uint64_t>(d);
  const auto biased = static_cast<unsigned>((b >> 52) & 0x7FF);
  if (biased - (1023 - 126) > 253u) [[unlikely]] {
    if ((b << 1) != 0) return false;
    f = static_cast<float>(d);  // an exact zero, with its sign
    return true;
  }
  f = static_cast<float>(d);
  if ((std::bit_cast<std::uint32_t>(f) << 1) == 0xFF000000u) [[unlikely]]
    return false;  // rounds up to infinity
  if (!inexact_known() && double{f} != d) state.flags |= inexact;
  return true;
}

// A unit of d's last place: 2^-52 of the power of two at or below |d|.
//
// d is a double within margin units of the value w that the extended form
// stores (margin < 2^27). Gives in f the float that w rounds to, and raises
// inexact, where that is settled by d alone: d is normal, its float is
// normal and finite, and no float and no midpoint between neighbouring
// floats lies within margin units of d. Then w lies strictly between the
// same two of those points as d, so it rounds to the float d rounds to, is
// not that float (the store is inexact), and is neither tiny nor too large.
// False, with nothing raised, otherwise.
//
// Why the low 28 bits decide: in d's binade [2^k, 2^(k+1)) the floats lie
// at multiples of 2^29 units from 2^k and the midpoints half way, so
// together they lie at every multiple of 2^28 units, 2^k and 2^(k+1)
// included; the low 28 bits of d's fraction are its distance in units from
// the one below. The floats and midpoints of the binade below are spaced
// 2^27 units, and 2^(k+1) is the nearest point above, so no point outside
// the binade's own lies nearer.
[[gnu::always_inline]] inline bool settled(double d, std::uint64_t margin, float& f) {
  const auto b = std::bit_cast<std::uint64_t>(d);
  const auto biased = static_cast<unsigned>((b >> 52) & 0x7FF);
  const std::uint64_t r = b & 0x0FFFFFFF;
  constexpr std::uint64_t grid = std::uint64_t{1} << 28;
  // (unsigned: r - margin - 1 < grid - 2 margin - 1 says margin < r < grid - margin)
  if (biased - (1023 - 126) > 253u || r - margin - 1 >= grid - 2 * margin - 1) [[unlikely]]
    return false;
  f = static_cast<float>(d);
  if ((std::bit_cast<std::uint32_t>(f) << 1) == 0xFF000000u) [[unlikely]]
    return false;
  state.flags |= inexact;
  return true;
}

// The binade of a normal or zero double, as its biased exponent.
[[gnu::always_inline]] inline int binade(double d) {
  return static_cast<int>((std::bit_cast<std::uint64_t>(d) >> 52) & 0x7FF);
}

}  // namespace orbset::soft
