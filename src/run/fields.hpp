// The two renderings of a number into a fixed-width report field.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace orbset {

// Widest field the renderings support; the report uses widths up to 12.
inline constexpr int maxfld = 20;

// k in exactly w characters (1 <= w <= maxfld): right-justified decimal with a
// minus sign when negative, or w asterisks when it does not fit.
void intfld(std::int32_t k, int w, char* out);

// x in exactly w characters with d decimals (0 < d < w <= maxfld): the exact
// stored value rounded to d places, ties to even; a minus sign whenever the
// sign bit is set; NaN, Inf and Infinity shapes; asterisks when too wide.
void fixfld(float x, int w, int d, char* out);

namespace detail {

constexpr std::uint64_t pow10(int d) {
  std::uint64_t p = 1;
  while (d-- > 0) p *= 10;
  return p;
}

inline void stars(int w, char* out) { std::memset(out, '*', static_cast<std::size_t>(w)); }

// "00" to "99": two digits at a time.
inline constexpr char pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* two(char* p, std::uint64_t v) {
  std::memcpy(p - 2, pairs + 2 * v, 2);
  return p - 2;
}

// The common case of fixfld: |x| = m * 2^e with e < 0 (a magnitude below
// 2^23) and an even number D of decimals, in 64-bit integers. Writes the
// field's text right-justified in out[0, w) and returns where it starts; the
// blanks to its left are the caller's.
template <int D>
inline char* fixfld_small(std::uint64_t m, int e, bool neg, int w, char* out) {
  static_assert(D % 2 == 0 && D <= 8);
  constexpr std::uint64_t scale = pow10(D);
  const std::uint64_t num = m * scale;  // below 2^24 * 10^8 < 2^51
  const int s = -e;
  std::uint64_t r = 0;  // num * 2^-s rounded to an integer, ties to even
  if (s < 64) {
    r = num >> s;
    const std::uint64_t rest = num - (r << s);
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    if (rest > half || (rest == half && (r & 1))) ++r;
  }
  std::uint64_t ip = r / scale, fr = r % scale;
  const int idig = ip == 0 ? 0 : ip < 10 ? 1 : ip < 100 ? 2 : ip < 1000 ? 3 : ip < 10000 ? 4
                 : 5 + (ip >= 100000) + (ip >= 1000000);
  const int len = (neg ? 1 : 0) + idig + 1 + D;
  if (len > w) {
    stars(w, out);
    return out;
  }
  char* p = out + w;
  for (int k = 0; k < D; k += 2, fr /= 100) p = two(p, fr % 100);
  *--p = '.';
  if (!idig && len < w) *--p = '0';
  for (; ip >= 10; ip /= 100) p = two(p, ip % 100);
  if (ip) *--p = static_cast<char>('0' + ip);
  if (neg) *--p = '-';
  return p;
}

// The fields of +0 and -0 in a shape with room for the leading zero: "0."
// and D zeros, right-justified, with a minus sign for -0.
template <int W, int D>
constexpr std::array<std::array<char, W>, 2> zero_fields() {
  static_assert(W >= D + 3);
  std::array<std::array<char, W>, 2> z{};
  for (int neg = 0; neg < 2; ++neg) {
    auto& f = z[static_cast<std::size_t>(neg)];
    f.fill(' ');
    std::size_t p = W;
    for (int k = 0; k < D; ++k) f[--p] = '0';
    f[--p] = '.';
    f[--p] = '0';
    if (neg) f[--p] = '-';
  }
  return z;
}

}  // namespace detail

// fixfld for a shape known at compile time: the common values inline, the
// rest through fixfld. Zeros, a good third of a report's fields, are copied
// whole.
template <int W, int D>
inline void fixfld_shape(float x, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  if ((bits & 0x7FFFFFFFu) == 0) {
    static constexpr auto zeros = detail::zero_fields<W, D>();
    std::memcpy(out, zeros[bits >> 31].data(), W);
    return;
  }
  const std::uint32_t ebits = (bits >> 23) & 0xFFu;
  if (D % 2 != 0 || ebits >= 150) return fixfld(x, W, D, out);
  const std::uint32_t frac = bits & 0x7FFFFFu;
  const std::uint64_t m = ebits ? (frac | 0x800000u) : frac;
  const int e = ebits ? static_cast<int>(ebits) - 150 : -149;
  static constexpr char blanks[] = "                    ";
  static_assert(W < static_cast<int>(sizeof blanks));
  std::memcpy(out, blanks, W);  // a store of known size; the text goes over it
  detail::fixfld_small<D>(m, e, bits >> 31, W, out);
}

}  // namespace orbset
