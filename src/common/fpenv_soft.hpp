// The stores, products and comparisons of the run in software, for the
// portable build: each does what its x87 or SSE instruction does in the x87
// build (common/fpenv.hpp), bits, sticky flags and traps. Included by
// fpenv.hpp only.
#pragma once

#include <bit>
#include <cstdint>

#include "common/soft_ext.hpp"

namespace orbset {

using ext = soft_ext;

namespace soft {

// trap(flag), declared with soft_ext, ends the computation as a trapped
// exception of the hardware does: flag is the one exception that traps
// (overflow, underflow or division by zero). It is raised, and SIGFPE is
// sent to the calling thread with the si_code a hardware trap carries
// (FPE_FLTOVF, FPE_FLTUND, FPE_FLTDIV), so that whatever handles the
// hardware trap handles this one. The place of the trapping operation is
// the return address of this call, kept for the handler (trap_site());
// callers call it from the operation's own inlined code. Does not return:
// should the signal be blocked, ignored or its handler return, the process
// dies of SIGFPE.

// The place of this thread's last trap by trap(), or nullptr.
const void* trap_site() noexcept;

// x rounded to 32 bits into f as an x87 store rounds it, to nearest with
// ties to even, tininess detected after rounding; flags raised as the store
// raises them. Returns the exception that must trap under masks (overflow or
// underflow) and then leaves f alone, else 0.
unsigned narrow_slow(const soft_ext& x, unsigned masks, float& f);

[[gnu::always_inline]] inline unsigned narrow(const soft_ext& x, unsigned masks, float& f) {
  // The common case inline: a finite value whose 24-bit rounding is normal.
  const int e = x.exponent();
  if (x.cls() == soft_ext::finite && e >= -126 && e < 127) [[likely]] {
    const std::uint64_t m = x.significand();
    std::uint64_t keep = m >> 40;
    const std::uint64_t rest = m & ((std::uint64_t{1} << 40) - 1);
    constexpr std::uint64_t half = std::uint64_t{1} << 39;
    if (rest) {
      state.flags |= inexact;
      keep += rest > half || (rest == half && (keep & 1));
    }
    // keep has its bit 23 set; a carry to 2^24 moves into the exponent,
    // which the addition below does by itself.
    const auto b = (static_cast<std::uint32_t>(x.negative()) << 31) +
                   (static_cast<std::uint32_t>(e + 126) << 23) + static_cast<std::uint32_t>(keep);
    f = std::bit_cast<float>(b);
    return 0;
  }
  return narrow_slow(x, masks, f);
}

}  // namespace soft

// Rounds x to 32 bits, to nearest with ties to even; an overflow, or a
// non-zero result below the normal range, traps here when unmasked.
[[gnu::always_inline]] inline float st(ext x) {
  float f;
  if (const unsigned t = soft::narrow(x, soft::state.masks, f)) [[unlikely]]
    soft::trap(t);
  return f;
}

// The same into dst. In software nothing waits: a trap fires at the store.
[[gnu::always_inline]] inline void put(float& dst, ext x) {
  if (const unsigned t = soft::narrow(x, soft::state.masks, dst)) [[unlikely]]
    soft::trap(t);
}

// Nothing is ever pending.
inline void settle() {}

namespace soft {

// a b rounded to 32 bits as a 32-bit multiplication of SSE does it: the
// rounding of the exact product, the denormal flag for a subnormal operand,
// invalid for a signalling NaN or for zero times infinity, a NaN operand
// returned quiet (the first one where both are), and overflow and underflow
// trapping under sse_masks.
unsigned product_slow(float a, float b, float& p);

}  // namespace soft

[[gnu::always_inline]] inline float mul(const float& a, const float& b) {
  float p;
  const auto ea = (std::bit_cast<std::uint32_t>(a) >> 23) & 0xFFu;
  const auto eb = (std::bit_cast<std::uint32_t>(b) >> 23) & 0xFFu;
  // Both normal: no operand flag, and the exact product is finite.
  if (ea != 0 && ea != 0xFF && eb != 0 && eb != 0xFF) [[likely]] {
    if (const unsigned t = soft::narrow(ext{a} * ext{b}, soft::state.sse_masks, p)) [[unlikely]]
      soft::trap(t);
    return p;
  }
  if (const unsigned t = soft::product_slow(a, b, p)) [[unlikely]]
    soft::trap(t);
  return p;
}

namespace soft {

// The flags of a signalling comparison of a and b: invalid for a NaN,
// denormal for a subnormal operand.
void compare_flags(float a, float b);

// a or b is a NaN, a subnormal or zero: the comparison needs a look at the
// flags.
inline bool unusual(float a, float b) {
  const auto ua = (std::bit_cast<std::uint32_t>(a) >> 23) & 0xFFu;
  const auto ub = (std::bit_cast<std::uint32_t>(b) >> 23) & 0xFFu;
  return ua == 0xFF || ub == 0xFF || ua == 0 || ub == 0;
}

}  // namespace soft

// a < b by the signalling comparison: false, with the invalid flag raised,
// when either is a NaN; the denormal flag raised for a subnormal operand.
inline bool less(float a, float b) {
  if (soft::unusual(a, b)) [[unlikely]]
    soft::compare_flags(a, b);
  return a < b;
}

// a <= b by the signalling comparison, likewise.
inline bool less_equal(float a, float b) {
  if (soft::unusual(a, b)) [[unlikely]]
    soft::compare_flags(a, b);
  return a <= b;
}

// After a trap was caught: every exception masked, no flag set.
inline void fpreset() { soft::state = soft::env{}; }

namespace soft {

// x is normal or zero: its widening raises no flag, and every product of two
// such values is exact in a double (48 bits), far inside its range.
[[gnu::always_inline]] inline bool plain(float x) {
  const auto e = std::bit_cast<std::uint32_t>(x) & 0x7F800000u;
  return e != 0x7F800000u && (e != 0 || (std::bit_cast<std::uint32_t>(x) << 1) == 0);
}

// st(ext{x} + y) for x and y exact doubles that the extended form holds
// exactly too, in double precision where that gives its bits: the sum h is
// the exact value v rounded once, to 53 bits, where the extended form rounds
// it once to 64; unless h lies on a midpoint between neighbouring floats,
// both round to the same float (the argument of the x87 build's fast forms).
// Taken only for a result that is zero or rounds to a normal float;
// everything else, and a midpoint, goes the extended way. Returns false,
// with nothing raised, when it does not apply.
[[gnu::always_inline]] inline bool exact_sum_fast(double x, double y, float& f) {
  const double h = x + y;
  const auto hb = std::bit_cast<std::uint64_t>(h);
  if ((hb & 0x1FFFFFFFu) == 0x10000000u) [[unlikely]]
    return false;  // a midpoint
  const auto he = static_cast<int>((hb >> 52) & 0x7FF);
  if (he < 1023 - 126 || he > 1023 + 127) [[unlikely]] {
    if ((hb << 1) != 0) return false;  // tiny, or beyond the float range
    f = static_cast<float>(h);         // an exact zero, its sign as both give it
    return true;
  }
  f = static_cast<float>(h);
  if (std::bit_cast<std::uint32_t>(f) << 1 == 0xFF000000u) [[unlikely]]
    return false;  // rounds up to infinity: the overflow goes the extended way
  // Inexact unless the float is v itself: h is, and the sum was exact.
  if (state.flags & inexact) return true;
  if (double{f} != h) {
    state.flags |= inexact;
  } else {
    const double bv = h - x;
    if ((x - (h - bv)) + (y - bv) != 0.0) state.flags |= inexact;
  }
  return true;
}

// st(ext{a} * b + ext{c} * d): both products are exact in a double (48
// bits) and in the extended format. Taken for operands that are normal or
// zero, raising no flag.
[[gnu::always_inline]] inline bool products_fast(float a, float b, float c, float d, float& f) {
  if (!(plain(a) && plain(b) && plain(c) && plain(d))) [[unlikely]]
    return false;
  return exact_sum_fast(double{a} * b, double{c} * d, f);
}

}  // namespace soft

[[gnu::always_inline]] inline float st_sum_of_products(float a, float b, float c, float d) {
  float f;
  if (soft::products_fast(a, b, c, d, f)) [[likely]]
    return f;
  return st(ext{a} * b + ext{c} * d);
}

[[gnu::always_inline]] inline float st_difference_of_products(float a, float b, float c, float d) {
  float f;
  if (soft::products_fast(a, b, -c, d, f)) [[likely]]
    return f;
  return st(ext{a} * b - ext{c} * d);
}

// s + 2 a b: the product, and twice it, are exact in a double and in the
// extended format, and both round the sum once.
[[gnu::always_inline]] inline void put_sum_of_twice_product(float& dst, float s, float a, float b) {
  float f;
  if (soft::plain(s) && soft::plain(a) && soft::plain(b) &&
      soft::exact_sum_fast(double{s}, (double{a} * b) * 2.0, f)) [[likely]] {
    dst = f;
    return;
  }
  put(dst, ext{s} + (ext{a} * b) * 2);
}

}  // namespace orbset
