#include "cleanup.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace orbset::deck {

namespace {

// Plain arrays: a signal handler may read them, and unlink is safe there.
constexpr int most = 4;
char paths[most][4096];
std::atomic<int> count{0};

void remove_all() {
  const int n = count.load();
  for (int i = 0; i < n; ++i)
    if (paths[i][0]) ::unlink(paths[i]);
}

void on_signal(int sig) {
  remove_all();
  // The default action, so that the process ends as the signal says.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void on_terminate() {
  remove_all();
  std::abort();
}

}  // namespace

void remove_temporaries_at_exit() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction old {};
    // An interrupt the shell ignores for a background job stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
  // A file grown beyond the size limit fails its write with EFBIG, which
  // ends the run with its message, rather than killing the process.
  ::signal(SIGXFSZ, SIG_IGN);
  std::set_terminate(on_terminate);
}

void remove_at_exit(const std::string& path) {
  const int n = count.load();
  if (n == most || path.size() >= sizeof paths[0]) return;
  std::memcpy(paths[n], path.c_str(), path.size() + 1);
  count.store(n + 1);
}

void keep_at_exit() { count.store(0); }

}  // namespace orbset::deck
