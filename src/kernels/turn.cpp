/*
 * Turns pairs in extended precision, or hands the whole run to the AVX2 form when that may run at
 * the moment of the call.
 */
#include "kernels/turn.hpp"

#include "common/cpu.hpp"
#include "common/fpenv.hpp"
#if !ORBSET_PORTABLE
#include "common/midpoint.hpp"
#endif

namespace orbset {

void turn_pairs_ext(float* p, float* q, int count, float c, float s) {
  for (int k = 0; k < count; ++k) {
    // Both old values are loaded before either store, since each result needs both.
    const ext pe = p[k], qe = q[k];
    put(p[k], pe * c - qe * s);
    put(q[k], pe * s + qe * c);
  }
}

bool has_turn_avx2() { return cpu().avx2_fma; }

#if !ORBSET_PORTABLE
namespace {
// Asked once at start-up; only the trap state is asked again on each call.
const bool avx2 = has_turn_avx2();
}  // namespace
#endif

#if ORBSET_PORTABLE
bool turn_avx2_usable() { return false; }

void turn_pairs(float* p, float* q, int count, float c, float s) { turn_pairs_ext(p, q, count, c, s); }
#else
bool turn_avx2_usable() { return avx2 && midpoint::underflow_traps(); }

void turn_pairs(float* p, float* q, int count, float c, float s) {
  if (turn_avx2_usable()) return turn_pairs_avx2(p, q, count, c, s);
  turn_pairs_ext(p, q, count, c, s);
}
#endif

}  // namespace orbset
