#include "common/fpenv.hpp"

#include <cstdint>

namespace orbset {

namespace {

// x87 control word: precision control 11 (64-bit significand), rounding
// control 00 (nearest), invalid, denormal and precision masked; division by
// zero, overflow and underflow unmasked. Bit 6 is reserved and reads as 1.
constexpr std::uint16_t trapping_cw = 0x0363;
constexpr std::uint16_t quiet_cw = 0x037F;

// MXCSR with every exception masked, round to nearest, no flush to zero.
constexpr std::uint32_t quiet_mxcsr = 0x1F80;

void setcw(std::uint16_t cw) {
  std::uint32_t mx = quiet_mxcsr;
  // Flags are cleared before the control word is loaded: unmasking a trap
  // whose flag is already set would fire it at the next x87 instruction.
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(cw), "m"(mx));
}

}  // namespace

void fpsetup() { setcw(trapping_cw); }

void fpquiet() { setcw(quiet_cw); }

sse_traps::sse_traps() {
  std::uint16_t cw = 0;
  std::uint32_t mx = 0;
  asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(cw), "=m"(mx));
  saved_ = mx;
  // The mask bits of overflow and underflow sit seven places above their
  // x87 positions (bits 3 and 4 of the control word, 10 and 11 of MXCSR).
  constexpr std::uint32_t both = fp_overflow | fp_underflow;
  mx = (mx & ~(both << 7)) | ((cw & both) << 7);
  asm volatile("ldmxcsr %0" : : "m"(mx));
}

sse_traps::~sse_traps() {
  // The masks as they were; the sticky flags raised meanwhile stay.
  constexpr std::uint32_t masks = 0x3Fu << 7;
  std::uint32_t mx = 0;
  asm volatile("stmxcsr %0" : "=m"(mx));
  mx = (mx & ~masks) | (saved_ & masks);
  asm volatile("ldmxcsr %0" : : "m"(mx));
}

fpscope::fpscope() {
  // fnstenv masks every x87 exception as a side effect; fpsetup() below
  // loads the run's control word in any case.
  asm volatile("fnstenv %0\n\tstmxcsr %1" : "=m"(x87_), "=m"(mxcsr_));
  fpsetup();
}

fpscope::~fpscope() {
  // Flags of the run are dropped first, so that loading the caller's
  // control word cannot fire a trap for them.
  asm volatile("fnclex\n\tfldenv %0\n\tldmxcsr %1" : : "m"(x87_), "m"(mxcsr_));
}

unsigned fpflags() {
  std::uint16_t sw = 0;
  std::uint32_t mx = 0;
  asm volatile("fnstsw %0\n\tstmxcsr %1" : "=m"(sw), "=m"(mx));
  return (static_cast<unsigned>(sw) | mx) & 0x3Fu;
}

}  // namespace orbset
