#include "kernels/angle.hpp"

#include "common/fpenv.hpp"

namespace orbset {

void angle_ext(angle& t, const vec400& a, int l, int m) {
  const float& all = a(l + tri(l));
  const float& amm = a(m + tri(m));
  const float& alm = a(l + tri(m));
  float x, y, s;
  put(x, 0.5L * (ext{all} - amm));
  // y = -(alm / root), negated once more when x < 0. Negation is exact and
  // rounding to nearest is symmetric, so the sign can go on alm before the
  // division, picked without a branch: the sign of x is known long before
  // the root is, and a mispredicted branch here would stall the whole chain.
  static constexpr ext flip[2] = {-1.0L, 1.0L};
  put(y, (flip[x < 0] * alm) / __builtin_sqrtl(ext{alm} * alm + ext{x} * x));
  // The inner root is rounded to 32 bits before 1 is added to it: the one
  // intermediate rounding of the method.
  put(s, __builtin_sqrtl(1.0L - ext{y} * y));
  put(t.sinx, ext{y} / __builtin_sqrtl(2.0L * (1.0L + s)));
  t.sinx2 = mul(t.sinx, t.sinx);
  put(t.cosx, __builtin_sqrtl(1.0L - t.sinx2));
  t.cosx2 = mul(t.cosx, t.cosx);
  t.sincs = mul(t.sinx, t.cosx);
}

bool has_avx512() {
  // Asked while globals are initialised, possibly before the compiler's own
  // start-up code has looked at the processor.
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma");
  }();
  return yes;
}

angle_fn rotation_angle = has_avx512() ? angle_avx512 : angle_ext;

}  // namespace orbset
