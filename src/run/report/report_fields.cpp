#include "run/report/report_fields.hpp"

#include <bit>
#include <cstring>

namespace orbset {

using detail::pow10;
using detail::stars;

namespace {

// Right-justifies text[0, len) in w columns; asterisks if it does not fit.
void place(const char* text, int len, int w, char* out) {
  if (len > w) return stars(w, out);
  std::memset(out, ' ', static_cast<std::size_t>(w - len));
  std::memcpy(out + (w - len), text, static_cast<std::size_t>(len));
}

// Writes the decimal digits of v backwards, ending just before end; returns
// the position of the first digit. At least `min` digits are written.
char* digits_before(char* end, unsigned __int128 v, int min) {
  char* p = end;
  // Split once into 64-bit halves so that the common case avoids 128-bit
  // division.
  while (v > UINT64_MAX) {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
    --min;
  }
  auto u = static_cast<std::uint64_t>(v);
  while (u || min > 0) {
    *--p = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
    --min;
  }
  return p;
}

}  // namespace

void intfld(std::int32_t k, int w, char* out) {
  char buf[16];
  char* end = buf + sizeof buf;
  std::uint32_t mag = k < 0 ? 0u - static_cast<std::uint32_t>(k)
                            : static_cast<std::uint32_t>(k);
  char* p = digits_before(end, mag, 1);
  if (k < 0) *--p = '-';
  place(p, static_cast<int>(end - p), w, out);
}

namespace {

}  // namespace

namespace {

// Fills out up to the text that starts at p.
void blanks_before(char* p, char* out) { std::memset(out, ' ', static_cast<std::size_t>(p - out)); }

}  // namespace

void fixfld(float x, int w, int d, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  const bool neg = bits >> 31;
  const std::uint32_t ebits = (bits >> 23) & 0xFFu;
  const std::uint32_t frac = bits & 0x7FFFFFu;

  if (ebits == 0xFF) {
    if (frac) return place("NaN", 3, w, out);
    if (neg) return w >= 9 ? place("-Infinity", 9, w, out) : place("-Inf", 4, w, out);
    return w >= 8 ? place("Infinity", 8, w, out) : place("Inf", 3, w, out);
  }

  // |x| = m * 2^e exactly.
  std::uint64_t m = ebits ? (frac | 0x800000u) : frac;
  int e = ebits ? static_cast<int>(ebits) - 150 : -149;

  if (e < 0) {
    switch (d) {
      case 2: return blanks_before(detail::fixfld_small<2>(m, e, neg, w, out), out);
      case 4: return blanks_before(detail::fixfld_small<4>(m, e, neg, w, out), out);
      case 6: return blanks_before(detail::fixfld_small<6>(m, e, neg, w, out), out);
      default: break;
    }
  }

  // From 2^63 on the integer part alone has 19 digits: with the point and at
  // least one decimal no supported width holds it.
  if (m && e + 24 > 63) return stars(w, out);

  // r = |x| * 10^d rounded to an integer, ties to even; exact in 128 bits as
  // m * 10^d < 2^24 * 10^19 and, for e >= 0, |x| < 2^63.
  const std::uint64_t scale = pow10(d);
  unsigned __int128 r;
  if (e >= 0) {
    r = (static_cast<unsigned __int128>(m) << e) * scale;
  } else {
    unsigned __int128 num = static_cast<unsigned __int128>(m) * scale;
    int s = -e;
    if (s >= 120) {
      r = 0;  // num < 2^88 is below half of 2^s
    } else {
      r = num >> s;
      unsigned __int128 rest = num - (r << s);
      unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
      if (rest > half || (rest == half && (r & 1))) ++r;
    }
  }

  // Sign, integer digits (none for 0), point, d decimals. Every value a
  // report field can hold keeps r below 2^64, where the split into integer
  // and decimal digits needs no 128-bit division.
  char buf[64];
  char* end = buf + sizeof buf;
  char* p;
  bool whole;
  if (r <= UINT64_MAX) {
    const auto r64 = static_cast<std::uint64_t>(r);
    p = digits_before(end, r64 % scale, d);
    *--p = '.';
    whole = r64 >= scale;
    if (whole) p = digits_before(p, r64 / scale, 0);
  } else {
    p = digits_before(end, static_cast<std::uint64_t>(r % scale), d);
    *--p = '.';
    whole = true;
    p = digits_before(p, r / scale, 0);
  }
  int len = static_cast<int>(end - p) + (neg ? 1 : 0);
  if (len > w) return stars(w, out);
  if (!whole && len < w) *--p = '0';
  if (neg) *--p = '-';
  place(p, static_cast<int>(end - p), w, out);
}

}  // namespace orbset
