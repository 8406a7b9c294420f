// Numbers into fixed-width report fields, in their plain form: the text of
// the standard library's exact conversion, placed in the field. Every faster
// rendering (report_fields_fast.hpp, the row forms) is held to these bytes.
#pragma once

#include <cstdint>

namespace orbset {

// Widest field the renderings support; the report uses widths up to 12.
inline constexpr int maxfld = 20;

// k in exactly w characters (1 <= w <= maxfld): right-justified decimal with a
// minus sign when negative, or w asterisks when it does not fit.
void intfld(std::int32_t k, int w, char* out);

// x in exactly w characters with d decimals (0 < d < w <= maxfld): the exact
// stored value rounded to d places, ties to even, right-justified; a minus
// sign whenever the sign bit is set, even when every digit is zero; the zero
// before the point left out when only that keeps the text in the field;
// asterisks across the field when it still does not fit. NaN (of either
// sign) is "NaN"; infinities are "Infinity" and "-Infinity" where they fit,
// else "Inf" and "-Inf". Raises no floating-point flag but inexact.
void fixfld(float x, int w, int d, char* out);

}  // namespace orbset
