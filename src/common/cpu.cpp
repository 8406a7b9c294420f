#include "common/cpu.hpp"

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

}  // namespace orbset
