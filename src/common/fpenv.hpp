// The floating-point environment of a run and the one way a result is stored.
//
// Formulas are evaluated in the extended format (64-bit significand): by the
// x87 unit on x86-64, by the software type soft_ext in a portable build
// (ORBSET_PORTABLE, the only form on other processors), which gives the same
// bits, flags and traps. Every store of a computed value into a 32-bit
// variable goes through st(), which rounds it once and ends the run at that
// very store if it overflows or underflows, never later, when something
// computed after it could already have reached the report. Inner loops that
// cannot afford the x87 unit's wait use put() and settle().
#pragma once

#if ORBSET_PORTABLE
#include "common/fpenv_soft.hpp"
#else

namespace orbset {

using ext = long double;  // 80-bit x87 format on x86-64

static_assert(sizeof(ext) >= 10 && __LDBL_MANT_DIG__ == 64,
              "orbset needs the x87 extended format with a 64-bit significand");

// The square root in ext, rounded once.
inline ext root(ext x) { return __builtin_sqrtl(x); }

// Rounds x to 32 bits, to nearest with ties to even, trapping on overflow and
// on a non-zero result below the normal range. An x87 store followed by a
// wait, so that the trap is delivered at the store.
inline float st(ext x) {
  float f;
  asm volatile("fstps %0\n\tfwait" : "=m"(f) : "t"(x) : "st");
  return f;
}

// The same rounding into dst without waiting for the store to finish. An
// overflow or underflow of the store then stays pending in the x87 unit and
// traps at its next arithmetic instruction, or at settle(): code that stores
// with put() must reach one of them before anything it computed can leave
// the arrays it works on.
inline void put(float& dst, ext x) { asm volatile("fstps %0" : "=m"(dst) : "t"(x) : "st"); }

// Delivers a pending trap of an earlier put() now.
inline void settle() { asm volatile("fwait" ::: "memory"); }

// a b rounded to 32 bits: the bits of st(ext{a} * b), because a product of
// two 32-bit values is exact in ext and both round it once, to nearest with
// ties to even. Done by SSE, which saves an x87 store and reload on a chain
// of dependent formulas. Its overflow and underflow trap only while an
// sse_traps is in force.
inline float mul(const float& a, const float& b) {
  float p;
  asm volatile("movss %1, %0\n\tmulss %2, %0" : "=&x"(p) : "m"(a), "m"(b));
  return p;
}

// a < b by the signalling comparison, as the run's relational tests are:
// a NaN operand raises the invalid flag (which the run's closing note then
// lists) and makes the result false. Written out because a compiler may
// pick the quiet comparison for a plain <, which raises nothing.
inline bool less(float a, float b) {
  bool above;
  asm volatile("comiss %1, %2" : "=@cca"(above) : "x"(a), "x"(b));  // b > a
  return above;
}

// a <= b by the signalling comparison, likewise: false, with the invalid
// flag raised, when either is a NaN.
inline bool less_equal(float a, float b) {
  bool above_or_equal;
  asm volatile("comiss %1, %2" : "=@ccae"(above_or_equal) : "x"(a), "x"(b));  // b >= a
  return above_or_equal;
}

// After a trap was caught: the unit as a signal handler finds it, every
// exception masked, no flag set and no operand left on its register stack.
inline void fpreset() { asm volatile("fninit"); }

// st(ext{a} * b + ext{c} * d) and st(ext{a} * b - ext{c} * d): the turn of
// a pair by a rotation, named so that the software form can take a shorter
// way to the same bits.
inline float st_sum_of_products(float a, float b, float c, float d) { return st(ext{a} * b + ext{c} * d); }
inline float st_difference_of_products(float a, float b, float c, float d) {
  return st(ext{a} * b - ext{c} * d);
}

// put(dst, ext{s} + (ext{a} * b) * 2): a step of a sum of such terms (the
// bond orders), named so that the software form can take a shorter way to
// the same bits.
inline void put_sum_of_twice_product(float& dst, float s, float a, float b) {
  put(dst, ext{s} + (ext{a} * b) * 2);
}

}  // namespace orbset

#endif  // ORBSET_PORTABLE

namespace orbset {

// Sticky exception flags, in the bit layout shared by the x87 status word and
// the SSE control register.
enum fpflag : unsigned {
  fp_invalid = 0x01,
  fp_denormal = 0x02,
  fp_divzero = 0x04,
  fp_overflow = 0x08,
  fp_underflow = 0x10,
  fp_inexact = 0x20,
};

// The flags a run reports at its end: all but inexact, which nearly every
// operation raises.
inline constexpr unsigned fp_reported = fp_invalid | fp_denormal | fp_divzero | fp_overflow |
                                        fp_underflow;

// Extended precision, round to nearest, traps on division by zero, overflow
// and underflow; all sticky flags clear. Both the x87 unit and SSE are set so
// that no stale flag survives from before the run.
void fpsetup();

// Everything masked, flags clear: the state to run the arithmetic without
// traps (used by tools that must survive an overflow).
void fpquiet();

// While it lives, the calling thread computes in the run's mode (as after
// fpsetup()); on its end the thread's floating-point environment, control
// words and sticky flags, is as it was before. Library entries hold one, so
// that a caller's own mode is neither used nor disturbed.
class fpscope {
 public:
  fpscope();
  ~fpscope();
  fpscope(const fpscope&) = delete;
  fpscope& operator=(const fpscope&) = delete;

 private:
#if ORBSET_PORTABLE
  soft::env saved_;
#else
  unsigned char x87_[28];  // the x87 environment as fnstenv stores it
  unsigned mxcsr_;
#endif
};

// The sticky flags raised so far by either unit.
unsigned fpflags();

// While it lives, overflow and underflow trap in SSE arithmetic exactly when
// they trap in the x87 unit; on its end the SSE exception masks are as
// before (the sticky flags raised meanwhile stay set). Kernels that round
// their results to 32 bits with SSE conversions instead of x87 stores hold
// one, so that such a conversion traps where the x87 store would have. Only
// overflow and underflow are mirrored: no SSE code that runs under it
// divides.
class sse_traps {
 public:
  sse_traps();
  ~sse_traps();
  sse_traps(const sse_traps&) = delete;
  sse_traps& operator=(const sse_traps&) = delete;

 private:
  unsigned saved_;
};

}  // namespace orbset
