#include "common/cpu.hpp"

#include <sched.h>

namespace orbset {

const cpu_features& cpu() {
  static const cpu_features f = [] {
    cpu_features c;
#if !ORBSET_PORTABLE
    // Possibly asked before the compiler's own start-up code has looked at
    // the processor.
    __builtin_cpu_init();
    c.avx2 = __builtin_cpu_supports("avx2");
    c.fma = __builtin_cpu_supports("fma");
    c.avx512f = __builtin_cpu_supports("avx512f");
    c.avx512vl = __builtin_cpu_supports("avx512vl");
    c.avx2_fma = c.avx2 && c.fma;
#endif
    // The portable build has none of the fast forms, which stand for the
    // x87 unit: it offers nothing to them.
    return c;
  }();
  return f;
}

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
}

}  // namespace orbset
