// How many threads OpenBLAS gets under general_blas_threads_by_order(), as
// orbset-export runs it: none of its own until the general solver first
// runs, then threads by the size of each problem; or the user's own count,
// where the environment gives one. ctest runs this program twice, without
// and with OPENBLAS_NUM_THREADS=3.
#include "orbset/general.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<double> chain(int n, bool closed) {
  std::vector<double> h(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  auto bond = [&](int i, int j) { h[static_cast<std::size_t>(i * n + j)] = h[static_cast<std::size_t>(j * n + i)] = 1.0; };
  for (int i = 0; i + 1 < n; ++i) bond(i, i + 1);
  if (closed) bond(0, n - 1);
  return h;
}

// OpenBLAS's thread count, or -1 while it is not loaded.
int openblas_threads() {
  void* lib = dlopen("libopenblas.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (lib == nullptr) return -1;
  auto get = reinterpret_cast<int (*)()>(dlsym(lib, "openblas_get_num_threads"));
  const int n = get ? get() : -1;
  dlclose(lib);
  return n;
}

int cpus() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

TEST(GeneralThreads, ByOrderUnlessTheUserChose) {
  const char* users = std::getenv("OPENBLAS_NUM_THREADS");
  const std::string chosen = users ? users : "";
  // Linked to the solver, but nothing loaded until it first runs.
  ASSERT_EQ(openblas_threads(), -1) << "OpenBLAS was loaded before the general solver ran";
  orbset::general_blas_threads_by_order();
  ASSERT_NE(std::getenv("OPENBLAS_NUM_THREADS"), nullptr);
  EXPECT_EQ(std::getenv("OPENBLAS_NUM_THREADS"), chosen.empty() ? std::string("1") : chosen);

  struct step {
    const char* system;
    int n;
    bool closed;
    int threads;  // by order: 1 below 256, else one for each 128 of the problem's order
  };
  const step steps[] = {
      {"a ring of 31 (dense, order 31)", 31, true, 1},
      {"a chain of 1,200 (alternant, BᵀB of order 600)", 1200, false, 4},
      {"a ring of 385 (dense, order 385)", 385, true, 3},
      {"a ring of 41 again", 41, true, 1},
  };
  for (const step& s : steps) {
    const auto r = orbset::solve_general(chain(s.n, s.closed), s.n, s.n);
    ASSERT_EQ(r.energies.size(), static_cast<std::size_t>(s.n));
    const int now = openblas_threads();
    if (now == -1) GTEST_SKIP() << "the system's BLAS is not OpenBLAS";
    const int want = chosen.empty() ? std::min(cpus(), s.threads) : std::atoi(chosen.c_str());
    EXPECT_EQ(now, want) << "after " << s.system;
  }
}

}  // namespace
