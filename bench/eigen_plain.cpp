#include "eigen_plain.hpp"

#include "common/fpenv.hpp"

namespace orbset::bench::eigen_plain {

// Each formula is one long double expression in the grouping of the method,
// and each store into a 32-bit variable is one st(). No helper function, no
// hoisted index: every position is computed where the method names it, so
// that this file can be checked line by line against the algorithm.
void eigen(vec400& a, vec400& r, int n, int mv, eigen_counts* counts) {
  const float range = 1.0E-6f;
  const float root2 = 1.414f;
  int levels = 0, sweeps = 0, rotations = 0;
  float anorm, anrmx, thr, x, y, s, sinx, cosx, sinx2, cosx2, sincs;
  int ind, l, m, lq, mq, lm, ll, mm, ilq, imq, il, im, ilr, imr, ia, ij, iq;

  // Unit start for the vectors.
  if (mv != 1) {
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i) {
        ij = (j - 1) * n + i;
        r(ij) = 0.0f;
        if (i == j) r(ij) = 1.0f;
      }
    }
  }

  // Initial norm: the squares of the upper triangle, row by row.
  anorm = 0.0f;
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      ia = i + (j * j - j) / 2;
      anorm = st((ext)a(ia) * (ext)a(ia) + (ext)anorm);
    }
  }

  if (anorm > 0.0f) {
    // Thresholds.
    anorm = st(__builtin_sqrtl((ext)anorm) * (ext)root2);
    anrmx = st((ext)anorm * (ext)range / (ext)n);
    ind = 0;
    thr = anorm;

  lower:
    thr = st((ext)thr / (ext)n);
    ++levels;

  sweep:
    ++sweeps;
    for (l = 1; l <= n - 1; ++l) {
      for (m = l + 1; m <= n; ++m) {
        mq = (m * m - m) / 2;
        lq = (l * l - l) / 2;
        lm = l + mq;
        if (__builtin_fabsf(a(lm)) < thr) continue;
        ind = 1;
        ++rotations;

        // Rotation of the pair (l, m).
        ll = l + lq;
        mm = m + mq;
        x = st(0.5L * ((ext)a(ll) - (ext)a(mm)));
        y = st(-((ext)a(lm) / __builtin_sqrtl((ext)a(lm) * (ext)a(lm) + (ext)x * (ext)x)));
        if (x < 0.0f) y = st(-(ext)y);
        // The inner root is rounded to 32 bits before 1 is added to it.
        s = st(__builtin_sqrtl(1.0L - (ext)y * (ext)y));
        sinx = st((ext)y / __builtin_sqrtl(2.0L * (1.0L + (ext)s)));
        sinx2 = st((ext)sinx * (ext)sinx);
        cosx = st(__builtin_sqrtl(1.0L - (ext)sinx2));
        cosx2 = st((ext)cosx * (ext)cosx);
        sincs = st((ext)sinx * (ext)cosx);
        ilq = n * (l - 1);
        imq = n * (m - 1);
        for (int i = 1; i <= n; ++i) {
          if (i != l && i != m) {
            iq = (i * i - i) / 2;
            if (i < m) {
              im = i + mq;
            } else {
              im = m + iq;
            }
            if (i < l) {
              il = i + lq;
            } else {
              il = l + iq;
            }
            x = st((ext)a(il) * (ext)cosx - (ext)a(im) * (ext)sinx);
            a(im) = st((ext)a(il) * (ext)sinx + (ext)a(im) * (ext)cosx);
            a(il) = x;
          }
          if (mv != 1) {
            ilr = ilq + i;
            imr = imq + i;
            x = st((ext)r(ilr) * (ext)cosx - (ext)r(imr) * (ext)sinx);
            r(imr) = st((ext)r(ilr) * (ext)sinx + (ext)r(imr) * (ext)cosx);
            r(ilr) = x;
          }
        }
        x = st(((ext)a(lm) + (ext)a(lm)) * (ext)sincs);
        y = st(((ext)a(ll) * (ext)cosx2 + (ext)a(mm) * (ext)sinx2) - (ext)x);
        x = st(((ext)a(ll) * (ext)sinx2 + (ext)a(mm) * (ext)cosx2) + (ext)x);
        a(lm) = st(((ext)a(ll) - (ext)a(mm)) * (ext)sincs +
                   (ext)a(lm) * ((ext)cosx2 - (ext)sinx2));
        a(ll) = y;
        a(mm) = x;
      }
    }

    // End of a sweep.
    if (ind == 1) {
      ind = 0;
      goto sweep;
    }
    if (!(thr <= anrmx)) goto lower;
  }

  // Sort, largest first; equal values are never exchanged.
  for (int i = 1; i <= n; ++i) {
    for (int j = i; j <= n; ++j) {
      ll = i + (i * i - i) / 2;
      mm = j + (j * j - j) / 2;
      if (a(ll) < a(mm)) {
        x = a(ll);
        a(ll) = a(mm);
        a(mm) = x;
        if (mv != 1) {
          for (int k = 1; k <= n; ++k) {
            ilr = (i - 1) * n + k;
            imr = (j - 1) * n + k;
            x = r(ilr);
            r(ilr) = r(imr);
            r(imr) = x;
          }
        }
      }
    }
  }

  if (counts) {
    counts->levels = levels;
    counts->sweeps = sweeps;
    counts->rotations = rotations;
  }
}

}  // namespace orbset::bench::eigen_plain
