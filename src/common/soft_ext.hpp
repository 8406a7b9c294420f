// The extended format in software: a 64-bit significand, round to nearest
// with ties to even, on 64- and 128-bit integers, for processors that have
// no x87 unit. It gives the bits the x87 unit gives (precision control at
// 64 bits, round to nearest) for every formula of the run, and raises the
// same sticky flags at the same operations.
//
// A value is a sign, a class and, for a finite non-zero value, a significand
// m with its top bit set and the exponent e of that bit: m 2^(e - 63). The
// exponent is a plain int. The run's formulas start from 32-bit values and
// take a handful of steps before each store, so their values stay far inside
// the extended format's own range (2^-16382 .. 2^16384), whose overflow,
// underflow and subnormals therefore never arise and are not modelled; what
// is modelled exactly is what the x87 unit does inside that range.
//
// The flags and the trap masks live per thread in soft_env (fpenv_soft.cpp),
// in the bit layout of fpflag. Operations here only raise flags; the stores
// (fpenv_soft.hpp) decide whether a flag traps.
#pragma once

#include <bit>
#include <cstdint>

namespace orbset {

namespace soft {

using u128 = unsigned __int128;

// The flags and masks of a thread's software unit: masks has a bit set for
// each exception that is masked (as the x87 control word), sse_masks the
// same for the products that stand for SSE multiplications (mul()).
struct env {
  unsigned masks = 0x3F;
  unsigned sse_masks = 0x3F;
  unsigned flags = 0;
};

// Initial-exec: the library is linked into programs, never loaded by
// dlopen, and every store reads this.
extern thread_local env state __attribute__((tls_model("initial-exec")));

inline void raise(unsigned f) { state.flags |= f; }

// Raises flag and ends the computation by SIGFPE as a hardware trap would
// (fpenv_soft.cpp).
[[noreturn, gnu::noinline, gnu::cold]] void trap(unsigned flag);

// Bits of fpflag, repeated here so that this header stands alone.
inline constexpr unsigned invalid = 0x01, denormal = 0x02, divzero = 0x04, overflow = 0x08,
                          underflow = 0x10, inexact = 0x20;

}  // namespace soft

class soft_ext {
 public:
  using u128 = soft::u128;
  enum kind : std::uint8_t { zero, finite, infinity, nan };

  constexpr soft_ext() = default;

  // Exact widening of a 32-bit value, as an x87 load: the denormal flag for
  // a subnormal, invalid for a signalling NaN, which is made quiet.
  [[gnu::always_inline]] soft_ext(float f) {  // NOLINT: implicit, as the conversion of long double
    const auto b = std::bit_cast<std::uint32_t>(f);
    neg_ = b >> 31;
    const unsigned be = (b >> 23) & 0xFFu;
    const std::uint32_t frac = b & 0x7FFFFFu;
    if (be == 0xFF) {
      if (frac == 0) {
        cls_ = infinity;
        m_ = std::uint64_t{1} << 63;
        return;
      }
      if (!(frac & 0x400000u)) soft::raise(soft::invalid);
      cls_ = nan;
      m_ = (std::uint64_t{1} << 63) | (std::uint64_t{1} << 62) | (std::uint64_t{frac} << 40);
      return;
    }
    if (be == 0) {
      if (frac == 0) {
        cls_ = zero;
        return;
      }
      soft::raise(soft::denormal);
      const int lead = 31 - std::countl_zero(frac);  // frac 2^-149, leading bit at 2^(lead - 149)
      cls_ = finite;
      e_ = lead - 149;
      m_ = std::uint64_t{frac} << (63 - lead);
      return;
    }
    cls_ = finite;
    e_ = static_cast<int>(be) - 127;
    m_ = (std::uint64_t{0x800000u | frac}) << 40;
  }

  // Exact, for constants (which are neither subnormal nor NaN) and counts.
  constexpr soft_ext(double d) {  // NOLINT
    const auto b = std::bit_cast<std::uint64_t>(d);
    neg_ = b >> 63;
    const int be = static_cast<int>((b >> 52) & 0x7FF);
    const std::uint64_t frac = b & ((std::uint64_t{1} << 52) - 1);
    if (be == 0x7FF) {
      cls_ = frac ? nan : infinity;
      m_ = (std::uint64_t{1} << 63) | (frac ? (std::uint64_t{1} << 62) | (frac << 11) : 0);
    } else if (be == 0 && frac == 0) {
      cls_ = zero;
    } else if (be == 0) {
      const int lead = 63 - std::countl_zero(frac);
      cls_ = finite;
      e_ = lead - 1074;
      m_ = frac << (63 - lead);
    } else {
      cls_ = finite;
      e_ = be - 1023;
      m_ = ((std::uint64_t{1} << 52) | frac) << 11;
    }
  }
  constexpr soft_ext(int k) : soft_ext(static_cast<double>(k)) {}  // NOLINT: exact

  constexpr kind cls() const { return cls_; }
  constexpr bool negative() const { return neg_; }
  constexpr std::uint64_t significand() const { return m_; }
  constexpr int exponent() const { return e_; }

  constexpr soft_ext operator-() const {
    soft_ext r = *this;
    r.neg_ = !neg_;
    return r;
  }

  friend soft_ext operator+(const soft_ext& a, const soft_ext& b) { return add(a, b, b.neg_); }
  friend soft_ext operator-(const soft_ext& a, const soft_ext& b) { return add(a, b, !b.neg_); }
  friend soft_ext operator*(const soft_ext& a, const soft_ext& b);
  friend soft_ext operator/(const soft_ext& a, const soft_ext& b);
  friend soft_ext root(const soft_ext& a);

  // The value that x87 operations produce for an invalid operation: the
  // negative quiet NaN with the least payload ("real indefinite").
  static constexpr soft_ext indefinite() {
    soft_ext r;
    r.cls_ = nan;
    r.neg_ = true;
    r.m_ = std::uint64_t{3} << 62;
    return r;
  }

  // A finite value from mag 2^scale (mag non-zero, below 2^127 when more
  // is true), rounded to 64 bits to nearest, ties to even. more says the
  // exact value lies above mag by less than one unit of its last bit.
  static soft_ext rounded(bool neg, u128 mag, int scale, bool more) {
    const int lz = clz128(mag);
    mag <<= lz;
    std::uint64_t m = static_cast<std::uint64_t>(mag >> 64);
    const std::uint64_t rest = static_cast<std::uint64_t>(mag);
    int e = scale + 127 - lz;
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    if (rest != 0 || more) {
      soft::raise(soft::inexact);
      if (rest > half || (rest == half && (more || (m & 1)))) {
        if (++m == 0) {
          m = half;
          ++e;
        }
      }
    }
    soft_ext r;
    r.cls_ = finite;
    r.neg_ = neg;
    r.m_ = m;
    r.e_ = e;
    return r;
  }

  static constexpr int clz128(u128 x) {
    const auto hi = static_cast<std::uint64_t>(x >> 64);
    return hi ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
  }

  // The quiet NaN an x87 operation gives for NaN operands: the one of
  // larger significand, the positive one where both significands agree.
  static soft_ext nan_of(const soft_ext& a, const soft_ext& b) {
    if (a.cls_ != nan) return b;
    if (b.cls_ != nan) return a;
    if (a.m_ != b.m_) return a.m_ > b.m_ ? a : b;
    return a.neg_ ? b : a;
  }

 private:
  [[gnu::always_inline]] static soft_ext add(const soft_ext& a, const soft_ext& b, bool bneg);

  std::uint64_t m_ = 0;
  std::int32_t e_ = 0;
  kind cls_ = zero;
  bool neg_ = false;
};

// a + (-1)^bneg |b|, exact then rounded once.
[[gnu::always_inline]] inline soft_ext soft_ext::add(const soft_ext& a, const soft_ext& b0, bool bneg) {
  // A NaN operand comes out with its own sign, a subtrahend's too.
  if (a.cls_ == nan || b0.cls_ == nan) [[unlikely]]
    return nan_of(a, b0);
  soft_ext b = b0;
  b.neg_ = bneg;
  if (a.cls_ == infinity || b.cls_ == infinity) [[unlikely]] {
    if (a.cls_ == infinity && b.cls_ == infinity && a.neg_ != b.neg_) {
      soft::raise(soft::invalid);
      return indefinite();
    }
    return a.cls_ == infinity ? a : b;
  }
  if (b.cls_ == zero) {
    if (a.cls_ == zero) {
      soft_ext r;
      r.neg_ = a.neg_ && b.neg_;  // -0 only from -0 + -0, to nearest
      return r;
    }
    return a;
  }
  if (a.cls_ == zero) return b;
  // x is the operand of greater magnitude.
  const bool a_first = a.e_ > b.e_ || (a.e_ == b.e_ && a.m_ >= b.m_);
  const soft_ext& x = a_first ? a : b;
  const soft_ext& y = a_first ? b : a;
  const int d = x.e_ - y.e_;
  const u128 big = static_cast<u128>(x.m_) << 62;  // top bit at 125
  const u128 full = static_cast<u128>(y.m_) << 62;
  u128 small;
  bool more;
  if (d >= 126) {
    small = 0;
    more = true;
  } else {
    small = full >> d;
    more = d > 62 && (full & ((static_cast<u128>(1) << d) - 1)) != 0;
  }
  if (x.neg_ == y.neg_) return rounded(x.neg_, big + small, x.e_ - 125, more);
  if (!more && big == small) return soft_ext{};  // exact cancellation: +0
  // With bits of y shifted out, the exact difference lies between
  // big - small - 1 and big - small.
  return rounded(x.neg_, big - small - (more ? 1 : 0), x.e_ - 125, more);
}

inline soft_ext operator*(const soft_ext& a, const soft_ext& b) {
  const bool neg = a.neg_ != b.neg_;
  if (a.cls_ == soft_ext::finite && b.cls_ == soft_ext::finite) [[likely]]
    return soft_ext::rounded(neg, static_cast<soft::u128>(a.m_) * b.m_, a.e_ + b.e_ - 126, false);
  if (a.cls_ == soft_ext::nan || b.cls_ == soft_ext::nan) return soft_ext::nan_of(a, b);
  soft_ext r;
  r.neg_ = neg;
  if (a.cls_ == soft_ext::infinity || b.cls_ == soft_ext::infinity) {
    if (a.cls_ == soft_ext::zero || b.cls_ == soft_ext::zero) {
      soft::raise(soft::invalid);
      return soft_ext::indefinite();
    }
    r.cls_ = soft_ext::infinity;
    r.m_ = std::uint64_t{1} << 63;
  }
  return r;
}

// A finite non-zero value divided by zero traps here when division by zero
// is unmasked, as the x87 unit traps at the division (at its next
// instruction, before anything else of the formula is stored).
[[gnu::always_inline]] inline soft_ext operator/(const soft_ext& a, const soft_ext& b) {
  const bool neg = a.neg_ != b.neg_;
  if (a.cls_ == soft_ext::finite && b.cls_ == soft_ext::finite) [[likely]] {
    // a.m / b.m to 66 bits and a remainder: between 2^65 and 2^67. One
    // division; the remainder by a product, the last two bits by at most
    // three subtractions.
    const soft::u128 n = static_cast<soft::u128>(a.m_) << 64;
    const soft::u128 q = n / b.m_;
    soft::u128 r = (n - q * b.m_) << 2;  // below 2^66
    unsigned low = 0;
    while (r >= b.m_) {
      r -= b.m_;
      ++low;
    }
    return soft_ext::rounded(neg, (q << 2) | low, a.e_ - b.e_ - 66, r != 0);
  }
  if (a.cls_ == soft_ext::nan || b.cls_ == soft_ext::nan) return soft_ext::nan_of(a, b);
  soft_ext r;
  r.neg_ = neg;
  const bool ainf = a.cls_ == soft_ext::infinity, binf = b.cls_ == soft_ext::infinity;
  if ((ainf && binf) || (a.cls_ == soft_ext::zero && b.cls_ == soft_ext::zero)) {
    soft::raise(soft::invalid);
    return soft_ext::indefinite();
  }
  if (ainf || b.cls_ == soft_ext::zero) {
    if (!ainf) {  // finite non-zero by zero
      if (!(soft::state.masks & soft::divzero)) soft::trap(soft::divzero);
      soft::raise(soft::divzero);
    }
    r.cls_ = soft_ext::infinity;
    r.m_ = std::uint64_t{1} << 63;
  }
  return r;  // zero by anything finite, anything finite by infinity: a zero
}

// The square root, rounded once: a 64-bit integer root of a 128-bit
// significand, to nearest (a root never lies half way between two
// integers).
inline soft_ext root(const soft_ext& a) {
  if (a.cls_ == soft_ext::nan || a.cls_ == soft_ext::zero) return a;  // sqrt(-0) = -0
  if (a.neg_) {
    soft::raise(soft::invalid);
    return soft_ext::indefinite();
  }
  if (a.cls_ == soft_ext::infinity) return a;
  // n = m 2^s with e - 63 - s even and n in [2^126, 2^128).
  const int s = ((a.e_ - 63 - 63) % 2 == 0) ? 63 : 64;
  const soft::u128 n = static_cast<soft::u128>(a.m_) << s;
  // A double's root as the start, one Newton step from above, then the
  // last unit put right.
  // (The double of n from its top 64 bits: close enough for a start.)
  const double nd = static_cast<double>(static_cast<std::uint64_t>(n >> 64)) * 0x1p64;
  const double rd = __builtin_sqrt(nd);  // in [2^63, 2^64]
  const soft::u128 top = ~std::uint64_t{0};
  soft::u128 r = rd >= 0x1p64 ? top : static_cast<std::uint64_t>(rd);
  r = (r + n / r) / 2;
  if (r > top) r = top;
  while (r * r > n) --r;
  while (r < top && (r + 1) * (r + 1) <= n) ++r;
  const soft::u128 rem = n - r * r;
  std::uint64_t m = static_cast<std::uint64_t>(r);
  int e = (a.e_ - 63 - s) / 2 + 63;
  if (rem != 0) {
    soft::raise(soft::inexact);
    if (rem > r && ++m == 0) {
      m = std::uint64_t{1} << 63;
      ++e;
    }
  }
  soft_ext out;
  out.cls_ = soft_ext::finite;
  out.m_ = m;
  out.e_ = e;
  return out;
}

}  // namespace orbset
