#include "run/program/signal_end.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/fpenv.hpp"
#include "common/sigfpe_death.hpp"
#include "run/program/ends.hpp"
#include "run/engine/report/report.hpp"

namespace orbset {

namespace {

thread_local report* active = nullptr;

thread_local trap_point* catching = nullptr;

// A demangling buffer made at start-up (the demangler wants heap memory it
// may grow), large enough that it never grows inside the handler.
constexpr std::size_t namebuf_len = 4096;
char* namebuf = nullptr;

// The handler runs in place of an arithmetic instruction of the program's own
// code, never inside the C library, so the name lookup below cannot meet a
// lock or a heap that the interrupted code holds.
void backtrace_lines(const void* pc) {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  // The lines start at the instruction that trapped; the frames above it
  // are this handler and the signal machinery.
  int first = 2;
  for (int i = 0; i < count; ++i)
    if (frames[i] == pc) {
      first = i;
      break;
    }
  for (int i = first; i < count; ++i) {
    char line[600];
    const char* fn = "??";
    Dl_info info;
    // Named by the byte before: the frames above the first are return
    // addresses, and a call that never returns (a trap of the software
    // arithmetic) can be the last instruction of its function, whose return
    // address then lies past its end. The first frame of a hardware trap is
    // the trapping instruction itself, never the first of a function.
    if (::dladdr(static_cast<const char*>(frames[i]) - 1, &info) && info.dli_sname) {
      fn = info.dli_sname;
      std::size_t len = namebuf_len;
      int status = 1;
      if (namebuf && abi::__cxa_demangle(fn, namebuf, &len, &status) == namebuf && status == 0)
        fn = namebuf;
    }
    std::snprintf(line, sizeof line, "#%d  %p in %.500s\n", i - first, frames[i], fn);
    to_stderr(line);
  }
}

[[noreturn]] void die(const void* pc, report* out) {
  to_stderr("\nProgram received signal SIGFPE: Floating-point exception - erroneous arithmetic "
      "operation.\n\nBacktrace for this error:\n");
  backtrace_lines(pc);
  if (out) out->flush_quietly();

  // Die of the signal itself, without leaving a core file behind.
  struct rlimit none = {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  die_of_sigfpe();
}

// The instruction that trapped. A trap of the software arithmetic is raised
// by a call, whose return address, in the function that stored, stands for
// the instruction.
const void* trapped_at(void* context) {
#if ORBSET_PORTABLE
  (void)context;
  return soft::trap_site();
#else
  const auto* uc = static_cast<const ucontext_t*>(context);
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#endif
}

// The sticky flags of the interrupted code. The x87 unit's and SSE's are
// in the context the kernel saved: the handler itself starts with a clean
// unit.
unsigned flags_at(void* context) {
#if ORBSET_PORTABLE
  (void)context;
  return fpflags();
#else
  const auto* uc = static_cast<const ucontext_t*>(context);
  const auto* fp = uc->uc_mcontext.fpregs;
  return fp ? (static_cast<unsigned>(fp->swd) | fp->mxcsr) & 0x3Fu : 0u;
#endif
}

// The SIGFPE action in place before ours, and whether a SIGFPE that no
// call is catching goes to it: so where a library's entry installed ours,
// not where the program did, whose signal end is its own (a sanitizer's
// runtime has a handler of its own in place by then).
struct sigaction found;
bool pass_on = false;

void handler(int sig, siginfo_t* info, void* context) {
  if (trap_point* tp = catching) {
    catching = nullptr;
    tp->trap.code = info->si_code;
    tp->trap.flags = flags_at(context);
    siglongjmp(tp->back, 1);
  }
  if (pass_on) {
    if (found.sa_flags & SA_SIGINFO) {
      if (found.sa_sigaction) return found.sa_sigaction(sig, info, context);
    } else if (found.sa_handler != SIG_DFL && found.sa_handler != SIG_IGN) {
      return found.sa_handler(sig);
    }
  }
  die(trapped_at(context), active);
}

void install(bool keep_found);

std::once_flag once;

}  // namespace

void install_signal_end() { std::call_once(once, install, false); }

void install_trap_catching() { std::call_once(once, install, true); }

void signal_end_now(report* out) { die(nullptr, out); }

void catch_traps(trap_point* tp) noexcept { catching = tp; }

void signal_end_report(report* r) { active = r; }

namespace {

void install(bool keep_found) {
  pass_on = keep_found;
  // The first backtrace loads the unwinder; do it now rather than in the
  // handler.
  void* warm[2];
  ::backtrace(warm, 2);
  namebuf = static_cast<char*>(std::malloc(namebuf_len));
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = handler;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGFPE, &sa, &found);
}

}  // namespace

}  // namespace orbset
