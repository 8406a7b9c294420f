// One plane rotation applied to a run of independent pairs of 32-bit values.
#pragma once

namespace orbset {

// For k < count: (p[k], q[k]) <- (p c - q s, p s + q c), both from the old
// p[k], each formula evaluated in extended precision and rounded once to 32
// bits, as the solver's rotation turns a pair. A result that overflows or
// underflows traps as put() does, at the latest at the x87 unit's next
// instruction, provided an sse_traps is in force (without one, results that
// went through SSE would overflow or underflow quietly). Takes the AVX2 form
// where turn_avx2_usable(), else the extended one.
void turn_pairs(float* p, float* q, int count, float c, float s);

// The same, written plainly in extended precision one pair at a time: the
// form turn_pairs() must match bit for bit.
void turn_pairs_ext(float* p, float* q, int count, float c, float s);

// The same bits four pairs at a time in double precision (the argument is in
// common/midpoint.hpp). Only where has_turn_avx2(), while the x87 unit traps
// underflow and an sse_traps is in force: a tiny result must trap before a
// subnormal is stored, as its midpoints escape the test. Not exported from
// the program: the signal end's backtrace names only the run's own entry
// points, and a trap in here shows as the caller's frame below an unnamed one.
__attribute__((visibility("hidden"))) void turn_pairs_avx2(float* p, float* q, int count, float c,
                                                           float s);

// Whether turn_pairs_avx2 can run on this machine.
bool has_turn_avx2();

// Whether turn_pairs_avx2 may run now: has_turn_avx2() and the x87 unit
// traps underflow. The one gate of every caller that picks between the AVX2
// turns and the extended ones, turn_pairs() and the solver's eigen().
bool turn_avx2_usable();

}  // namespace orbset
