// The links of the angle's chain: each formula in extended precision, its
// result rounded to 32 bits by put(). angle_ext is
// made of them; angle_avx512 falls back on them near a midpoint.
#pragma once

#include "common/fpenv.hpp"

namespace orbset::formula {

// y = -(alm / root), negated once more when x < 0. Negation is exact and
// rounding to nearest is symmetric, so the sign can go on alm before the
// division, picked without a branch: the sign of x is known long before the
// root is, and a mispredicted branch here would stall the whole chain.
inline void y_of(float& y, float x, float alm) {
  static constexpr ext flip[2] = {ext{-1.0}, ext{1.0}};
  put(y, (flip[x < 0] * alm) / root(ext{alm} * alm + ext{x} * x));
}

// The inner root, rounded to 32 bits before 1 is added to it: the one value
// inside the angle's formulas rounded before its use.
inline void s_of(float& s, float y) { put(s, root(ext{1.0} - ext{y} * y)); }

inline void sin_of(float& sinx, float y, float s) {
  put(sinx, ext{y} / root(ext{2.0} * (ext{1.0} + s)));
}

inline void cos_of(float& cosx, float sinx2) { put(cosx, root(ext{1.0} - sinx2)); }

}  // namespace orbset::formula
