// What the processor offers, asked once for the whole program. Every fast
// form of an algorithm is chosen by this and by nothing else.
#pragma once

namespace orbset {

struct cpu_features {
  bool avx2 = false;
  bool fma = false;
  bool avx512f = false;
  bool avx512vl = false;
  bool avx2_fma = false;  // both AVX2 and FMA, as every AVX2 fast form needs
};

// The processor's features. Safe to call while globals are initialised and
// from any thread.
const cpu_features& cpu();

// The number of processors the calling thread may run on (its affinity
// mask), at least 1.
int usable_cpus();

}  // namespace orbset
