#include "orbset-check/trap_probe.hpp"

#include <csetjmp>
#include <csignal>
#include <cstring>
#include <memory>

#include "common/fpenv.hpp"
#include "kernels/eigen.hpp"
#include "kernels/matvec.hpp"
#include "run/analysis.hpp"
#include "run/report.hpp"
#include "run/state.hpp"

namespace orbset::check {

namespace {

sigjmp_buf trapped;
volatile std::sig_atomic_t trap_code = 0;

void on_sigfpe(int, siginfo_t* info, void*) {
  trap_code = info ? info->si_code : 0;
  siglongjmp(trapped, 1);
}

}  // namespace

bool unusual(const mat20& a, int n) {
  // Within these bounds the smallest quantity the solver forms, the square
  // of a rotation's sine (at least the squared ratio of the smallest element
  // to the largest, 1E-20), and its products with the elements stay far
  // above the smallest normal 32-bit number, and no square or sum of a block
  // of at most 20 centres comes near the largest. Wider bounds are not safe:
  // a diagonal of 1E10 with an off-diagonal 1E-10 underflows.
  constexpr float small = 1.0E-5f, large = 1.0E5f;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      const float v = __builtin_fabsf(a(i, j));
      if (v != 0.0f && !(v >= small && v <= large)) return true;
    }
  return false;
}

trap probe(const mat20& a, int n, int ne) {
  static const auto s = std::make_unique<runstate>();
  static report discard(-1, true);
  s->a = a;
  s->n = n;
  s->ne = ne;

  struct sigaction sa {}, old {};
  sa.sa_sigaction = on_sigfpe;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGFPE, &sa, &old);
  volatile trap result = trap::none;
  if (sigsetjmp(trapped, 1) == 0) {
    fpsetup();
    matvec(s->a, s->av, n, 1, discard);
    if (!endless(s->av, n)) {
      eigen(s->av, s->cv, n, 0);
      analyse(*s, discard);
    }
  } else {
    asm volatile("fninit");  // a trap can leave operands on the x87 stack
    result = trap_code == FPE_FLTOVF ? trap::overflow : trap_code == FPE_FLTUND ? trap::underflow : trap::other;
  }
  fpquiet();
  sigaction(SIGFPE, &old, nullptr);
  return result;
}

}  // namespace orbset::check
