// The environment of the software arithmetic: its flags and masks per
// thread, its traps, and the slow paths of its stores, products and
// comparisons.
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "common/fpenv.hpp"
#include "common/sigfpe_death.hpp"

namespace orbset {

namespace soft {

thread_local env state __attribute__((tls_model("initial-exec")));

namespace {

thread_local const void* site = nullptr;

// The run's mode: division by zero, overflow and underflow trap.
constexpr unsigned trapping_masks = 0x3Fu & ~(divzero | overflow | underflow);

int code_of(unsigned flag) {
  if (flag & divzero) return FPE_FLTDIV;
  if (flag & overflow) return FPE_FLTOVF;
  return FPE_FLTUND;
}

}  // namespace

const void* trap_site() noexcept { return site; }

void trap(unsigned flag) {
  state.flags |= flag;
  site = __builtin_return_address(0);
  // A signal with the code of the hardware trap, to this thread alone and
  // delivered before the call returns, as a fault is delivered at the
  // faulting instruction. The kernel lets a process send itself any code.
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  info.si_signo = SIGFPE;
  info.si_code = code_of(flag);
  info.si_addr = const_cast<void*>(site);
  ::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::gettid(), SIGFPE, &info);
  // Still here: the signal is blocked or ignored, or its handler returned.
  // A hardware trap would fault again and again; end as it ends at last.
  die_of_sigfpe();
}

unsigned narrow_slow(const soft_ext& x, unsigned masks, float& f) {
  const std::uint32_t sign = static_cast<std::uint32_t>(x.negative()) << 31;
  switch (x.cls()) {
    case soft_ext::zero:
      f = std::bit_cast<float>(sign);
      return 0;
    case soft_ext::infinity:
      f = std::bit_cast<float>(sign | 0x7F800000u);
      return 0;
    case soft_ext::nan:  // quiet already: the top 23 bits of the fraction
      f = std::bit_cast<float>(sign | 0x7F800000u |
                               static_cast<std::uint32_t>((x.significand() >> 40) & 0x7FFFFFu));
      return 0;
    case soft_ext::finite:
      break;
  }
  const std::uint64_t m = x.significand();
  int e = x.exponent();
  // Rounded to 24 bits with the exponent unbounded: decides overflow and
  // tininess (after rounding).
  std::uint64_t keep = m >> 40;
  const std::uint64_t rest = m & ((std::uint64_t{1} << 40) - 1);
  constexpr std::uint64_t half = std::uint64_t{1} << 39;
  if (rest > half || (rest == half && (keep & 1))) {
    if (++keep == (std::uint64_t{1} << 24)) {
      keep >>= 1;
      ++e;
    }
  }
  if (e > 127) {
    if (!(masks & overflow)) return overflow;
    state.flags |= overflow | inexact;
    f = std::bit_cast<float>(sign | 0x7F800000u);
    return 0;
  }
  if (e >= -126) {
    if (rest) state.flags |= inexact;
    f = std::bit_cast<float>(sign | (static_cast<std::uint32_t>(e + 127) << 23) |
                             static_cast<std::uint32_t>(keep & 0x7FFFFFu));
    return 0;
  }
  if (!(masks & underflow)) return underflow;
  // A subnormal (or zero) result, rounded once from x: in units of 2^-149,
  // x is m 2^(e + 86), e + 86 < -40.
  const int shift = -(x.exponent() + 86);
  std::uint64_t units;
  bool inexact_result;
  if (shift >= 64) {
    // Below half a unit: at 64, m >= 2^63 is at least half of one.
    units = 0;
    if (shift == 64) {
      const bool up = m > (std::uint64_t{1} << 63);  // exactly half: to even, 0
      units = up ? 1 : 0;
    }
    inexact_result = true;
  } else {
    units = m >> shift;
    const std::uint64_t low = m & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t h = std::uint64_t{1} << (shift - 1);
    inexact_result = low != 0;
    units += low > h || (low == h && (units & 1));
  }
  if (inexact_result) state.flags |= underflow | inexact;
  f = std::bit_cast<float>(sign | static_cast<std::uint32_t>(units));
  return 0;
}

unsigned product_slow(float a, float b, float& p) {
  const auto ua = std::bit_cast<std::uint32_t>(a), ub = std::bit_cast<std::uint32_t>(b);
  auto is_nan = [](std::uint32_t u) { return (u & 0x7FFFFFFFu) > 0x7F800000u; };
  auto signalling = [&](std::uint32_t u) { return is_nan(u) && !(u & 0x400000u); };
  if (is_nan(ua) || is_nan(ub)) {
    // The first NaN, made quiet; invalid for a signalling one, and no
    // denormal flag for the other operand.
    if (signalling(ua) || signalling(ub)) state.flags |= invalid;
    p = std::bit_cast<float>((is_nan(ua) ? ua : ub) | 0x400000u);
    return 0;
  }
  const soft_ext xa{a}, xb{b};  // raises denormal for a subnormal
  return narrow(xa * xb, state.sse_masks, p);
}

void compare_flags(float a, float b) {
  const auto ua = std::bit_cast<std::uint32_t>(a), ub = std::bit_cast<std::uint32_t>(b);
  auto is_nan = [](std::uint32_t u) { return (u & 0x7FFFFFFFu) > 0x7F800000u; };
  auto is_subnormal = [](std::uint32_t u) { return (u & 0x7F800000u) == 0 && (u & 0x7FFFFFu) != 0; };
  if (is_nan(ua) || is_nan(ub))
    state.flags |= invalid;
  else if (is_subnormal(ua) || is_subnormal(ub))
    state.flags |= denormal;
}

}  // namespace soft

void fpsetup() {
  soft::state.flags = 0;
  soft::state.masks = soft::trapping_masks;
  soft::state.sse_masks = 0x3F;
}

void fpquiet() { soft::state = soft::env{}; }

fpscope::fpscope() : saved_(soft::state) { fpsetup(); }

fpscope::~fpscope() { soft::state = saved_; }

unsigned fpflags() { return soft::state.flags; }

sse_traps::sse_traps() : saved_(soft::state.sse_masks) {
  constexpr unsigned both = soft::overflow | soft::underflow;
  soft::state.sse_masks = (saved_ & ~both) | (soft::state.masks & both);
}

sse_traps::~sse_traps() {
  // The masks as they were; the sticky flags raised meanwhile stay.
  soft::state.sse_masks = saved_;
}

}  // namespace orbset
