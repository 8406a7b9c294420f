// The two renderings of a number into a fixed-width report field.
#pragma once

#include <cstdint>

namespace orbset {

// Widest field the renderings support; the report uses widths up to 12.
inline constexpr int maxfld = 20;

// k in exactly w characters (1 <= w <= maxfld): right-justified decimal with a
// minus sign when negative, or w asterisks when it does not fit.
void intfld(std::int32_t k, int w, char* out);

// x in exactly w characters with d decimals (0 < d < w <= maxfld): the exact
// stored value rounded to d places, ties to even; a minus sign whenever the
// sign bit is set; NaN, Inf and Infinity shapes; asterisks when too wide.
void fixfld(float x, int w, int d, char* out);

}  // namespace orbset
