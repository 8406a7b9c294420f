#include "run/deck/decimal.hpp"

#include <bit>

namespace orbset {

namespace {

// Unsigned integer of up to 384 bits, least significant limb first. Large
// enough for 2^64 * 10^66 and for 10^70 shifted by 25 bits, the worst cases
// left after the range tests below.
struct big {
  static constexpr int limbs = 12;
  std::uint32_t w[limbs] = {};

  explicit big(std::uint64_t v) {
    w[0] = static_cast<std::uint32_t>(v);
    w[1] = static_cast<std::uint32_t>(v >> 32);
  }

  void mul10() {
    std::uint64_t carry = 0;
    for (auto& x : w) {
      std::uint64_t t = std::uint64_t{x} * 10 + carry;
      x = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }

  void shl(int s) {
    int q = s / 32, r = s % 32;
    for (int i = limbs - 1; i >= 0; --i) {
      std::uint64_t hi = i - q >= 0 ? w[i - q] : 0;
      std::uint64_t lo = i - q - 1 >= 0 ? w[i - q - 1] : 0;
      w[i] = static_cast<std::uint32_t>(((hi << 32 | lo) << r) >> 32);
    }
  }

  void shr1() {
    for (int i = 0; i < limbs; ++i)
      w[i] = (w[i] >> 1) | (i + 1 < limbs ? w[i + 1] << 31 : 0);
  }

  int bits() const {
    for (int i = limbs - 1; i >= 0; --i)
      if (w[i]) return i * 32 + static_cast<int>(std::bit_width(w[i]));
    return 0;
  }

  bool zero() const { return bits() == 0; }

  friend int cmp(const big& a, const big& b) {
    for (int i = limbs - 1; i >= 0; --i)
      if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
  }

  void sub(const big& b) {
    std::int64_t borrow = 0;
    for (int i = 0; i < limbs; ++i) {
      std::int64_t t = std::int64_t{w[i]} - b.w[i] - borrow;
      borrow = t < 0;
      w[i] = static_cast<std::uint32_t>(t);
    }
  }
};

int decimal_digits(std::uint64_t v) {
  int d = 0;
  for (; v; v /= 10) ++d;
  return d;
}

// floor(num / den) for a quotient below 2^26; num is left as the remainder.
std::uint32_t divide(big& num, big den) {
  den.shl(25);
  std::uint32_t q = 0;
  for (int b = 25; b >= 0; --b) {
    if (cmp(num, den) >= 0) {
      num.sub(den);
      q |= 1u << b;
    }
    den.shr1();
  }
  return q;
}

// The fields of a deck hold at most five digits and small exponents; their
// values are worked out in 128-bit integers. Returns false when the value is
// outside that reach and needs the general path.
bool small_case(std::uint64_t digits, int exp10, std::uint32_t& bits) {
  using u128 = unsigned __int128;
  static constexpr std::uint64_t p10[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull,
                                            1000000ull, 10000000ull, 100000000ull, 1000000000ull,
                                            10000000000ull, 100000000000ull, 1000000000000ull,
                                            10000000000000ull, 100000000000000ull,
                                            1000000000000000ull, 10000000000000000ull,
                                            100000000000000000ull, 1000000000000000000ull,
                                            10000000000000000000ull};
  auto width = [](u128 v) {
    const auto hi = static_cast<std::uint64_t>(v >> 64);
    return static_cast<int>(hi ? 64 + std::bit_width(hi) : std::bit_width(static_cast<std::uint64_t>(v)));
  };
  u128 num, den;
  if (exp10 >= 0 && exp10 <= 19) {
    num = static_cast<u128>(digits) * p10[exp10];  // below 2^128
    den = 1;
  } else if (exp10 < 0 && exp10 >= -19 && digits < (std::uint64_t{1} << 32)) {
    num = digits;
    den = p10[-exp10];
  } else {
    return false;
  }
  // 2^23 <= num * 2^k / den < 2^24; the value lies between 10^-19 and 2^128,
  // so it is normal and k stays within [-104, 149].
  int k = 23 - (width(num) - width(den));
  for (;;) {
    u128 n2 = num, d2 = den;
    if (k >= 0) {
      if (width(n2) + k > 127) return false;
      n2 <<= k;
    } else {
      if (width(d2) - k > 127) return false;
      d2 <<= -k;
    }
    // The usual deck value ("1.05", "0.5", "1.") fits 64 bits, where the
    // division is a single instruction.
    std::uint64_t q;
    u128 rem;
    if ((n2 >> 64) == 0 && (d2 >> 64) == 0) {
      const auto n64 = static_cast<std::uint64_t>(n2), d64 = static_cast<std::uint64_t>(d2);
      q = n64 / d64;
      rem = n64 % d64;
    } else {
      q = static_cast<std::uint64_t>(n2 / d2);
      rem = n2 - static_cast<u128>(q) * d2;
    }
    if (q < (1u << 23)) { ++k; continue; }
    if (q >= (1u << 24)) { --k; continue; }
    const u128 twice = rem << 1;
    if (twice > d2 || (twice == d2 && (q & 1))) ++q;
    const std::uint64_t b = (static_cast<std::uint64_t>(149 - k) << 23) + q;
    bits = b >= 0x7F800000u ? 0x7F800000u : static_cast<std::uint32_t>(b);
    return true;
  }
}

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
  if (places < 0 || places > 9) return decimal_to_float(neg, digits, -places);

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

float decimal_to_float(bool neg, std::uint64_t digits, int exp10) {
  const std::uint32_t sign = neg ? 0x80000000u : 0u;
  constexpr std::uint32_t inf = 0x7F800000u;
  if (digits == 0) return std::bit_cast<float>(sign);

  // The value lies in [10^(d-1+e), 10^(d+e)). Below 10^-46 it is under half
  // the smallest subnormal (2^-150 = 7.0e-46) and rounds to zero; from 10^39
  // on it is beyond the largest finite value and its rounding boundary.
  const int d = decimal_digits(digits);
  if (exp10 <= -46 - d) return std::bit_cast<float>(sign);
  if (exp10 >= 40 - d) return std::bit_cast<float>(sign | inf);

  // A whole number below 2^24, the commonest value of a deck, is exact.
  if (exp10 == 0 && digits < (1u << 24)) {
    const int w = static_cast<int>(std::bit_width(digits));
    const auto frac = static_cast<std::uint32_t>(digits << (24 - w)) & 0x7FFFFFu;
    return std::bit_cast<float>(sign | (static_cast<std::uint32_t>(126 + w) << 23) | frac);
  }
  std::uint32_t fast;
  if (small_case(digits, exp10, fast)) return std::bit_cast<float>(sign | fast);

  big num(digits), den(1);
  for (int i = 0; i < exp10; ++i) num.mul10();
  for (int i = 0; i < -exp10; ++i) den.mul10();

  // Scale by 2^k so that the quotient has 24 bits, 2^23 <= q < 2^24; below the
  // normal range k stops at 149 and q is the subnormal significand.
  int k = 23 - (num.bits() - den.bits());
  for (;;) {
    if (k > 149) k = 149;
    big n2 = num, d2 = den;
    if (k >= 0) n2.shl(k); else d2.shl(-k);
    big rem = n2;
    std::uint32_t q = divide(rem, d2);
    if (q < (1u << 23) && k < 149) { ++k; continue; }
    if (q >= (1u << 24)) { --k; continue; }

    // Round half to even on the remainder.
    big twice = rem;
    twice.shl(1);
    int c = cmp(twice, d2);
    if (c > 0 || (c == 0 && (q & 1u))) ++q;
    if (q == 0) return std::bit_cast<float>(sign);

    // For k = 149 the pattern is q itself (a subnormal, or 2^23 = the smallest
    // normal); each step of k below 149 adds one to the exponent field, and a
    // rounding carry to 2^24 moves into the exponent by the same addition.
    std::uint32_t bits = (static_cast<std::uint32_t>(149 - k) << 23) + q;
    if (bits >= inf) bits = inf;
    return std::bit_cast<float>(sign | bits);
  }
}

}  // namespace orbset
