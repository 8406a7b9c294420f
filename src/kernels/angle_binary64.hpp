// The angle of a rotation for the portable build, in double precision where
// that gives the bits of the extended formulas (the plain solver's angle,
// kernels/eigen.cpp), and by those very formulas everywhere else.
//
// Why each link gives the extended bits. The chain is x, y, s, sin, sin^2,
// cos, cos^2 and sin cos, each rounded to 32 bits and fed to the next. Every
// operand is normal or zero (soft::plain()), so no load raises a flag and
// the squares and products of two floats are exact in a double (48 bits,
// far inside its range).
//
//   x = 0.5 (all - amm) is all 0.5 + amm (-0.5), two exact products, and
//   the extended form rounds that value once to 64 bits (halving is exact):
//   soft::products_fast, which rounds it once to 53 bits and stores it
//   unless that lands on a midpoint.
//
//   y = -+alm / sqrt(alm^2 + x^2), s = sqrt(1 - y^2), sin = y / sqrt(2 (1 +
//   s)) and cos = sqrt(1 - sin^2): each a few correctly rounded double
//   operations on exact products, each operation within 2^-53 of its exact
//   result relative to it (1 + s and 1 - y^2 never cancel: s >= 0, and
//   1 - y^2 is exact by Sterbenz where y^2 >= 1/2), so that the double d is
//   within 2.6 2^-53 |v| of the formula's exact value v, and the extended
//   value within 2.6 2^-64 |v|: together under 3 units of d's last place.
//   Where no float and no midpoint lies within 16 units of d, both store the
//   same float, inexactly (soft::settled()).
//
//   The products sin^2, cos^2 and sin cos are exact in a double and in the
//   extended format alike, and each store rounds them once
//   (soft::exact_store()).
//
// The exact results that settled() cannot take are worked out here: y = -+1
// when x = 0 (alm / |alm|, every step exact), s = 0 when y^2 = 1, cos = 1
// when sin^2 = 0. And cos = 1, inexact, when 0 < sin^2 <= 2^-31: then
// sqrt(1 - sin^2) lies above 1 - 2^-31, so whatever the extended form rounds
// on the way stays above the midpoint 1 - 2^-25 and stores 1. And some step
// is inexact: the subtraction, or else the root, for 1 - sin^2 is then no
// square of a 64-bit value (the squares of 64 bits just below 1 are
// (1 - j 2^-32)^2 = 1 - j 2^-31 + j^2 2^-64, and no float up to 2^-31 is
// j 2^-31 - j^2 2^-64).
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/fpenv.hpp"
#include "common/soft_binary64.hpp"
#include "kernels/angle.hpp"

namespace orbset::binary64 {

// Beyond the error bound of the roots and quotients above (3 units).
inline constexpr std::uint64_t margin = 16;

[[gnu::always_inline]] inline bool y_fast(float x, float alm, float& y) {
  if (!(soft::plain(x) && soft::plain(alm)) || alm == 0.0f) [[unlikely]]
    return false;
  if (x == 0.0f) {
    y = alm > 0.0f ? -1.0f : 1.0f;
    return true;
  }
  const double xd = x, ad = alm;
  const double yd = (x < 0.0f ? ad : -ad) / __builtin_sqrt(ad * ad + xd * xd);
  return soft::settled(yd, margin, y);
}

[[gnu::always_inline]] inline bool s_fast(float y, float& s) {
  if (!soft::plain(y)) [[unlikely]]
    return false;
  const double y2 = double{y} * y;
  if (y2 == 1.0) {
    s = 0.0f;
    return true;
  }
  return soft::settled(__builtin_sqrt(1.0 - y2), margin, s);
}

[[gnu::always_inline]] inline bool sin_fast(float y, float s, float& sinx) {
  if (!(soft::plain(y) && soft::plain(s)) || s < 0.0f) [[unlikely]]
    return false;
  return soft::settled(double{y} / __builtin_sqrt(2.0 * (1.0 + double{s})), margin, sinx);
}

[[gnu::always_inline]] inline bool cos_fast(float sinx2, float& cosx) {
  if (!soft::plain(sinx2) || sinx2 < 0.0f) [[unlikely]]
    return false;
  if (sinx2 <= 0x1p-31f) {
    if (sinx2 != 0.0f) soft::state.flags |= soft::inexact;
    cosx = 1.0f;
    return true;
  }
  return soft::settled(__builtin_sqrt(1.0 - double{sinx2}), margin, cosx);
}

[[gnu::always_inline]] inline bool product_fast(float a, float b, float& p) {
  return soft::plain(a) && soft::plain(b) && soft::exact_store(double{a} * b, p);
}

// The angle of the pair (l, m); where a link cannot be settled in double
// precision, that link's extended formula, as the plain solver writes it.
[[gnu::always_inline]] inline angle angle_of(const vec400& a, int l, int m) {
  const float all = a(l + tri(l)), amm = a(m + tri(m)), alm = a(l + tri(m));
  float x;
  if (!soft::products_fast(all, 0.5f, amm, -0.5f, x)) [[unlikely]]
    x = st(ext{0.5} * (ext{all} - amm));
  float y;
  if (!y_fast(x, alm, y)) [[unlikely]] {
    y = st(-(ext{alm} / root(ext{alm} * alm + ext{x} * x)));
    if (less(x, 0.0f)) y = st(-ext{y});
  }
  float s;
  if (!s_fast(y, s)) [[unlikely]]
    s = st(root(ext{1.0} - ext{y} * y));
  angle t;
  if (!sin_fast(y, s, t.sinx)) [[unlikely]]
    t.sinx = st(ext{y} / root(ext{2.0} * (ext{1.0} + s)));
  if (!product_fast(t.sinx, t.sinx, t.sinx2)) [[unlikely]]
    t.sinx2 = st(ext{t.sinx} * t.sinx);
  if (!cos_fast(t.sinx2, t.cosx)) [[unlikely]]
    t.cosx = st(root(ext{1.0} - ext{t.sinx2}));
  if (!product_fast(t.cosx, t.cosx, t.cosx2)) [[unlikely]]
    t.cosx2 = st(ext{t.cosx} * t.cosx);
  if (!product_fast(t.sinx, t.cosx, t.sincs)) [[unlikely]]
    t.sincs = st(ext{t.sinx} * t.cosx);
  return t;
}

}  // namespace orbset::binary64
