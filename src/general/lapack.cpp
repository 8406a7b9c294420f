#include "general/lapack.hpp"

#include <dlfcn.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

#include "common/cpu.hpp"
#include "orbset/general.hpp"

namespace orbset::general {

namespace {

// Whether general_blas_threads_by_order() took the thread count over.
std::atomic<bool> threads_by_order{false};

// One thread for each this many centres of a problem, and one alone below
// twice as many, where a second thread's share would not pay for waking it
// (dsyevd at order 200 takes 2.5 ms on one thread and 3.1 ms on fifteen):
// 4 at order 528, 8 at 1,056 (where dsyevd takes 0.12 s on one thread,
// 0.073 s on eight and 0.069 s on fifteen).
constexpr int order_per_thread = 128;

template <class F>
void resolve(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  if (f == nullptr)
    throw general_solver_unavailable(std::string("the general solver cannot find ") + name + " in LAPACKE, LAPACK or BLAS");
}

lapack_calls load() {
  constexpr const char* library_name = "liblapacke.so.3";
  void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    throw general_solver_unavailable(std::string("the general solver cannot load LAPACKE (") + library_name +
                             "): " + (why ? why : "no reason given"));
  }
  // Never closed: the routines serve until the process ends.
  lapack_calls c{};
  resolve(library, "cblas_dgemm", c.dgemm);
  resolve(library, "cblas_dsyrk", c.dsyrk);
  resolve(library, "cblas_dnrm2", c.dnrm2);
  resolve(library, "LAPACKE_dsyevd", c.dsyevd);
  resolve(library, "LAPACKE_dgesdd", c.dgesdd);
  resolve(library, "LAPACKE_dgeqrf", c.dgeqrf);
  resolve(library, "LAPACKE_dorgqr", c.dorgqr);
  c.set_threads = reinterpret_cast<void (*)(int)>(dlsym(library, "openblas_set_num_threads"));
  return c;
}

}  // namespace

const lapack_calls& lapack() {
  // A failed load throws out of the initialiser, and the next call tries
  // again.
  static const lapack_calls calls = load();
  return calls;
}

void blas_threads_for(int order) {
  if (!threads_by_order.load(std::memory_order_relaxed)) return;
  const lapack_calls& c = lapack();
  if (c.set_threads == nullptr) return;
  static std::mutex m;
  static int current = 1;
  const int want = order < 2 * order_per_thread ? 1 : std::min(usable_cpus(), order / order_per_thread);
  const std::lock_guard<std::mutex> hold(m);
  if (want == current) return;
  c.set_threads(want);
  current = want;
}

}  // namespace orbset::general

namespace orbset {

bool load_general_solver() {
  try {
    general::lapack();
    return true;
  } catch (const general_solver_unavailable&) {
    return false;
  }
}

void general_blas_threads_by_order() {
  // The user's own choice stands, and so does a BLAS the process already
  // has: its pool is running, and its thread count is its owner's.
  for (const char* name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"})
    if (std::getenv(name) != nullptr) return;
  if (void* loaded = dlopen("libopenblas.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(loaded);
    return;
  }
  // OpenBLAS reads its thread count when it is loaded, from here.
  if (setenv("OPENBLAS_NUM_THREADS", "1", 1) != 0) return;
  general::threads_by_order.store(true, std::memory_order_relaxed);
}

}  // namespace orbset
