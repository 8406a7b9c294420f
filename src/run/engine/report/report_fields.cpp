#include "run/engine/report/report_fields.hpp"

#include <bit>
#include <charconv>
#include <cstring>

namespace orbset {

namespace {

void stars(int w, char* out) { std::memset(out, '*', static_cast<std::size_t>(w)); }

// Right-justifies text[0, len) in w columns; asterisks if it does not fit.
void place(const char* text, int len, int w, char* out) {
  if (len > w) return stars(w, out);
  std::memset(out, ' ', static_cast<std::size_t>(w - len));
  std::memcpy(out + (w - len), text, static_cast<std::size_t>(len));
}

// The magnitude of a finite float, of bits b, as the double of the same
// value. Built from the bits rather than by the conversion instruction, which
// raises the denormal flag for a subnormal float, and a run reports that flag.
double magnitude(std::uint32_t b) {
  std::uint32_t m = b & 0x7FFFFFu;
  int e = static_cast<int>((b >> 23) & 0xFFu);
  if (e == 0) {
    if (m == 0) return 0.0;
    // m 2^-149: moved up until its leading bit sits at 2^23, the exponent
    // falling by as much (1 - 127 = -126 is the exponent of a subnormal).
    const int s = std::countl_zero(m) - 8;
    m = (m << s) & 0x7FFFFFu;
    e = 1 - s;
  }
  // Same value in the double layout: exponent bias 1023 instead of 127, 29
  // more fraction bits.
  const auto d = (static_cast<std::uint64_t>(e + 1023 - 127) << 52) | (std::uint64_t{m} << 29);
  return std::bit_cast<double>(d);
}

}  // namespace

void intfld(std::int32_t k, int w, char* out) {
  char text[12];  // "-2147483648"
  const auto r = std::to_chars(text, text + sizeof text, k);
  place(text, static_cast<int>(r.ptr - text), w, out);
}

void fixfld(float x, int w, int d, char* out) {
  const auto b = std::bit_cast<std::uint32_t>(x);
  const bool neg = b >> 31;
  if ((b & 0x7F800000u) == 0x7F800000u) {
    if (b & 0x7FFFFFu) return place("NaN", 3, w, out);
    if (neg) return w >= 9 ? place("-Infinity", 9, w, out) : place("-Inf", 4, w, out);
    return w >= 8 ? place("Infinity", 8, w, out) : place("Inf", 3, w, out);
  }

  // The sign, the integer digits (39 at most), the point and d < maxfld
  // decimals. The double holds the float's value exactly, and the fixed
  // form of to_chars writes that value rounded to d places, ties to even.
  char text[64];
  char* digits = text;
  if (neg) *digits++ = '-';
  const auto r = std::to_chars(digits, text + sizeof text, magnitude(b), std::chars_format::fixed, d);
  char* first = text;
  int len = static_cast<int>(r.ptr - text);
  // One column short, a magnitude below 1 gives up its zero: "-.50" in 4.
  if (len == w + 1 && digits[0] == '0') {
    if (neg) digits[0] = '-';
    ++first;
    --len;
  }
  place(first, len, w, out);
}

}  // namespace orbset
