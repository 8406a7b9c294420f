/*
 * Works out a rotation's angle as a chain in which each link reads the previous one already
 * rounded to 32 bits, and selects the routine the solver calls.
 */
#include "kernels/angle.hpp"

#include "common/cpu.hpp"
#include "common/fpenv.hpp"
#include "kernels/angle_formulas.hpp"

namespace orbset {

void angle_ext(angle& t, const vec400& a, int l, int m) {
  const float& all = a(l + tri(l));
  const float& amm = a(m + tri(m));
  const float& alm = a(l + tri(m));
  float x, y, s;
  put(x, ext{0.5} * (ext{all} - amm));
  formula::y_of(y, x, alm);
  formula::s_of(s, y);
  formula::sin_of(t.sinx, y, s);
  // The cosine below starts from this rounded square, not from sinx.
  t.sinx2 = mul(t.sinx, t.sinx);
  formula::cos_of(t.cosx, t.sinx2);
  t.cosx2 = mul(t.cosx, t.cosx);
  t.sincs = mul(t.sinx, t.cosx);
}

bool has_avx512() { return cpu().avx512f && cpu().fma; }

#if ORBSET_PORTABLE
angle_fn rotation_angle = angle_ext;
#else
angle_fn rotation_angle = has_avx512() ? angle_avx512 : angle_ext;
#endif

}  // namespace orbset
