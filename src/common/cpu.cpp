#include "common/cpu.hpp"

#include <sched.h>

namespace orbset {

const cpu_features& cpu() {
  static const cpu_features f = [] {
    // Possibly asked before the compiler's own start-up code has looked at
    // the processor.
    __builtin_cpu_init();
    cpu_features c;
    c.avx2 = __builtin_cpu_supports("avx2");
    c.fma = __builtin_cpu_supports("fma");
    c.avx512f = __builtin_cpu_supports("avx512f");
    c.avx2_fma = c.avx2 && c.fma;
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
