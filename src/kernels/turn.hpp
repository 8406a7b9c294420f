// One plane rotation applied to a run of independent pairs of 32-bit values.
#pragma once

namespace orbset {

// For k < count: (p[k], q[k]) <- (p c - q s, p s + q c), both from the old
// p[k], each formula evaluated in extended precision and rounded once to 32
// bits, exactly as the solver's rotation writes it. A result that overflows
// or underflows traps as put() does, at the latest at the x87 unit's next
// instruction, provided an sse_traps is in force (without one, results that
// went through SSE would overflow or underflow quietly).
void turn_pairs(float* p, float* q, int count, float c, float s);

// The same, written plainly in extended precision one pair at a time: the
// form turn_pairs() must match bit for bit.
void turn_pairs_ext(float* p, float* q, int count, float c, float s);

}  // namespace orbset
