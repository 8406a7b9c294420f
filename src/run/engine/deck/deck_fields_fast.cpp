#include "run/engine/deck/deck_fields_fast.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "run/engine/deck/deck_fields.hpp"

namespace orbset {

namespace {

// Division by 10^k, 0 <= k <= 9, of n < 2^63 as a multiplication. Take
// l = ceil(log2 10^k) and r = ceil(2^(63 + l) / 10^k), which is below 2^64;
// r 10^k = 2^(63 + l) + e with 0 <= e < 10^k <= 2^l. Then
//   n r / 2^(63 + l) = n / 10^k + n e / (10^k 2^(63 + l)),
// and the second term is below 1 / 10^k because n e < 2^63 2^l. The first
// term is a whole number plus at most (10^k - 1) / 10^k, so the sum stays
// below the next whole number: floor(n r / 2^(63 + l)) = floor(n / 10^k).
// The table is checked for these conditions as it is built.
struct reciprocal {
  std::uint64_t pow;  // 10^k
  std::uint64_t r;
  int shift;  // 63 + l
};

constexpr reciprocal make_reciprocal(int k) {
  using u128 = unsigned __int128;
  std::uint64_t p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  int l = 0;
  while ((std::uint64_t{1} << l) < p) ++l;
  const u128 top = u128{1} << (63 + l);
  return {p, static_cast<std::uint64_t>((top + p - 1) / p), 63 + l};
}

constexpr reciprocal reciprocals[10] = {
    make_reciprocal(0), make_reciprocal(1), make_reciprocal(2), make_reciprocal(3),
    make_reciprocal(4), make_reciprocal(5), make_reciprocal(6), make_reciprocal(7),
    make_reciprocal(8), make_reciprocal(9)};

constexpr bool reciprocals_exact() {
  using u128 = unsigned __int128;
  for (const auto& c : reciprocals) {
    const u128 top = u128{1} << c.shift;
    const u128 over = u128{c.r} * c.pow - top;
    if (u128{c.r} * c.pow < top || over >= c.pow || c.pow > (u128{1} << (c.shift - 63))) return false;
  }
  return true;
}
static_assert(reciprocals_exact());

}  // namespace

float short_decimal(bool neg, std::uint32_t digits, int places) {
  const std::uint32_t sign = neg ? 0x80000000u : 0u;
  // Zero is worked out as one and its pattern dropped at the end, without a
  // branch that the zeros and ones of a deck would send either way at random.
  const std::uint32_t d = digits | (digits == 0);
  const std::uint32_t keep = digits ? ~0u : 0u;

  // A whole number below 2^24 is exact: its leading bit at 2^23 and the
  // exponent field 126 + width, less one for that bit.
  if (places == 0 && d < (1u << 24)) {
    const int w = static_cast<int>(std::bit_width(d));
    const std::uint32_t bits = (static_cast<std::uint32_t>(125 + w) << 23) + (d << (24 - w));
    return std::bit_cast<float>(sign | (bits & keep));
  }

  // n = d * 2^s lies in [2^62, 2^63), so q = floor(n / 10^places) has
  // 33 to 63 bits (10^9 < 2^30): the 24 of the significand and at least nine
  // below them. Those bits, with whether the division left a remainder,
  // round the value exactly: the remainder adds less than one unit of q, so
  // it can only break a tie, never move the rest past half the spacing.
  const int s = 63 - static_cast<int>(std::bit_width(d));
  const std::uint64_t n = std::uint64_t{d} << s;
  const reciprocal& c = reciprocals[places];
  const auto q = static_cast<std::uint64_t>((static_cast<unsigned __int128>(n) * c.r) >> c.shift);
  const bool rest = n != q * c.pow;
  const int extra = static_cast<int>(std::bit_width(q)) - 24;  // 9 to 39
  const std::uint64_t half = std::uint64_t{1} << (extra - 1);
  const std::uint64_t below = q & ((half << 1) - 1);
  std::uint64_t m = q >> extra;  // 2^23 <= m < 2^24
  m += below > half || (below == half && (rest || (m & 1)));

  // The value is m * 2^(extra - s), between 10^-9 and 2^32: always normal.
  // Its exponent field is 127 + 23 + extra - s; m brings its leading bit,
  // hence 149, and a carry of the rounding to 2^24 moves into the exponent.
  const std::uint32_t bits =
      (static_cast<std::uint32_t>(149 + extra - s) << 23) + static_cast<std::uint32_t>(m);
  return std::bit_cast<float>(sign | (bits & keep));
}

namespace {

// The digits from p on appended to m; returns the end of them.
const char* take_digits(const char* p, const char* end, std::uint32_t& m) {
  for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
    m = m * 10 + d;
  return p;
}

// The plain decimal of nearly every deck field, in at most eight
// characters: blanks, a sign, digits with at most one point among them,
// blanks. Eight characters hold at most eight digits, so the significand
// stays below 10^8. False, leaving the field to realval, for
// any other text and for a sign with neither digit nor point after it (that
// field reads as positive zero).
bool plain(const char* p, int len, float& out) {
  const char* const end = p + len;
  // The leading blanks of a full field, four at once: on x86-64 the first
  // character is the lowest byte of x.
  if (len >= 4) {
    std::uint32_t x;
    std::memcpy(&x, p, 4);
    x ^= 0x20202020u;
    p += x ? std::countr_zero(x) >> 3 : 4;
  }
  while (p != end && *p == ' ') ++p;
  bool neg = false;
  if (p != end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  std::uint32_t m = 0;
  const char* const lead = p;
  p = take_digits(p, end, m);
  int places = 0;
  if (p != end && *p == '.') {
    const char* const point = ++p;
    p = take_digits(p, end, m);
    places = static_cast<int>(p - point);
  } else if (p == lead && neg) {
    return false;
  }
  while (p != end && *p == ' ') ++p;
  if (p != end) return false;
  out = short_decimal(neg, m, places);
  return true;
}

}  // namespace

bool realval_fast(const char* s, int len, float& out) {
  // "   0." and "   1.", together nearly every field of a deck, in one test
  // of the first four characters as a word (the first is its lowest byte):
  // three blanks and a digit that is '0' or '1', whose lowest bit is the
  // value. The value is picked without a branch between the two, which the
  // zeros and ones of a deck would send either way at random.
  if (len == 5 && s[4] == '.') {
    std::uint32_t x;
    std::memcpy(&x, s, 4);
    if ((x & ~(1u << 24)) == 0x30202020u) {
      out = std::bit_cast<float>(((x >> 24) & 1u) * std::bit_cast<std::uint32_t>(1.0f));
      return true;
    }
  }
  if (len <= 8 && plain(s, len, out)) return true;
  return realval(s, len, out);
}

}  // namespace orbset
