// The scalar fast form of the report's two row shapes: fixfld_shape writes
// exactly the bytes of fixfld (report_fields.hpp) for a shape known at
// compile time, in integer arithmetic, for the values nearly every report
// field holds, and hands every other value to fixfld.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "run/engine/report/report_fields.hpp"

namespace orbset {

namespace detail {

constexpr std::uint64_t pow10(int d) {
  std::uint64_t p = 1;
  while (d-- > 0) p *= 10;
  return p;
}

// "00" to "99": two digits at a time.
inline constexpr char pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* two(char* p, std::uint64_t v) {
  std::memcpy(p - 2, pairs + 2 * v, 2);
  return p - 2;
}

// The left four columns of a field of magnitude below 100 with room for a
// sign and two integer digits: the sign and integer part right-justified in
// three columns, then the point ("  0.", " -7.", "-42."). Entry 100 * neg + ip.
inline constexpr auto heads = [] {
  std::array<std::array<char, 4>, 200> h{};
  for (int neg = 0; neg < 2; ++neg)
    for (int ip = 0; ip < 100; ++ip) {
      auto& f = h[static_cast<std::size_t>(100 * neg + ip)];
      f = {' ', ' ', ' ', '.'};
      int p = 2;
      f[static_cast<std::size_t>(p--)] = static_cast<char>('0' + ip % 10);
      if (ip >= 10) f[static_cast<std::size_t>(p--)] = static_cast<char>('0' + ip / 10);
      if (neg) f[static_cast<std::size_t>(p)] = '-';
    }
  return h;
}();

}  // namespace detail

// fixfld for a shape known at compile time. Nearly all of a report's fields
// (coefficients, bond orders, energies, the echoed input, and the zeros that
// are a good third of them) are below 100 in magnitude; with room for a sign
// and two integer digits such a field always fits and always has its zero
// before the point, so its text is a fixed layout that needs no test of
// length: blanks, one of the heads, and the decimals two at a time. Zeros
// take that path too, without a branch of their own, which among the other
// values of a row would often be mispredicted. Every other value goes
// through fixfld.
template <int W, int D>
inline void fixfld_shape(float x, char* out) {
  if constexpr (D % 2 != 0 || D > 6 || W < D + 4) {
    return fixfld(x, W, D, out);
  } else {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t ebits = (bits >> 23) & 0xFFu;
    if (ebits < 150) {  // |x| < 2^23
      constexpr std::uint32_t scale = detail::pow10(D);
      // |x| * 10^D is num * 2^-s with num below 2^24 * 10^6 < 2^44, which
      // rounds to 0 for any s >= 63. Holding s to 63 keeps the shifts
      // defined, and lets zeros and subnormals (ebits 0, s beyond 63) take
      // the implicit bit like the rest: they round to 0 all the same.
      const std::uint64_t num = ((bits & 0x7FFFFFu) | 0x800000u) * std::uint64_t{scale};
      const int s = std::min(150 - static_cast<int>(ebits), 63);
      // Rounded to an integer, ties to even: adding just under half of 2^s,
      // plus the last bit of the truncated quotient, carries into that
      // quotient exactly when the rest is above half, or is half and the
      // quotient odd.
      const std::uint64_t r = (num + (std::uint64_t{1} << (s - 1)) - 1 + ((num >> s) & 1)) >> s;
      if (r < 100 * scale) {
        // Divided in 32 bits, where the compiler multiplies instead of
        // dividing.
        const auto r32 = static_cast<std::uint32_t>(r);
        if constexpr (W > D + 4) std::memset(out, ' ', W - D - 4);
        std::memcpy(out + (W - D - 4), detail::heads[100 * (bits >> 31) + r32 / scale].data(), 4);
        std::uint32_t fr = r32 % scale;
        char* p = out + W;
        for (int k = 0; k < D; k += 2, fr /= 100) p = detail::two(p, fr % 100);
        return;
      }
    }
    fixfld(x, W, D, out);
  }
}

}  // namespace orbset
