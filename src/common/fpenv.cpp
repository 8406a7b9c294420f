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

unsigned fpflags() {
  std::uint16_t sw = 0;
  std::uint32_t mx = 0;
  asm volatile("fnstsw %0\n\tstmxcsr %1" : "=m"(sw), "=m"(mx));
  return (static_cast<unsigned>(sw) | mx) & 0x3Fu;
}

}  // namespace orbset
