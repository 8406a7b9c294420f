// What the library's entries say of a caught trap: its kind, and its reason
// in words, from the signal's code.
#pragma once

#include <csignal>

#include "orbset/block.hpp"

namespace orbset {

inline trap_kind trap_kind_of(int code) {
  switch (code) {
    case FPE_FLTOVF: return trap_kind::overflow;
    case FPE_FLTUND: return trap_kind::underflow;
    case FPE_FLTDIV:
    case FPE_INTDIV: return trap_kind::division_by_zero;
    default: return trap_kind::other;
  }
}

inline const char* trap_words(trap_kind k) {
  switch (k) {
    case trap_kind::overflow: return "a result overflowed the 32-bit range";
    case trap_kind::underflow: return "a result underflowed the 32-bit range";
    case trap_kind::division_by_zero: return "a division by zero";
    default: return "a trapped floating-point exception";
  }
}

// The flag of the exception that trapped, which the flags found at the trap
// hold already where the unit recorded it before trapping.
inline unsigned trapped_flag(trap_kind k) {
  switch (k) {
    case trap_kind::overflow: return flag_overflow;
    case trap_kind::underflow: return flag_underflow;
    case trap_kind::division_by_zero: return flag_divzero;
    default: return 0;
  }
}

}  // namespace orbset
