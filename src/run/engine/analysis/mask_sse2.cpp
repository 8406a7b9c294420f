#include <immintrin.h>

#include "run/engine/analysis/mask.hpp"

namespace orbset {

// Four rows of a column at a time. Every element is cleared and masked on
// its own, so going down the columns gives the bits of the plain form's
// rows; the diagonal of a is set first, as the plain form sets each before
// its row reaches it. p times 0 or 1 is exact, so the SSE product has the
// bits of the x87 one and can neither overflow nor underflow. The
// comparisons are signalling ones, as in the plain form. Rows past n are
// kept out of the arithmetic, so that no stale value there raises a flag,
// and stored back as they were; as nmax is a multiple of four, no group
// leaves its column.
void bond_mask_sse2(mat20& p, mat20& a, int n) {
  for (int i = 1; i <= n; ++i) a(i, i) = 1.0f;
  const __m128 thr = _mm_set1_ps(mask_threshold), one = _mm_set1_ps(1.0f);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  for (int j = 1; j <= n; ++j)
    for (int i0 = 0; i0 < n; i0 += 4) {
      float* pq = &p(i0 + 1, j);
      float* aq = &a(i0 + 1, j);
      const __m128 live = _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(n - i0), lane));
      const __m128 p0 = _mm_loadu_ps(pq), a0 = _mm_loadu_ps(aq);
      __m128 pv = _mm_and_ps(p0, live), av = _mm_and_ps(a0, live);
      pv = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(pv, magnitude), thr), pv);
      av = _mm_andnot_ps(_mm_cmple_ps(_mm_and_ps(av, magnitude), thr), av);
      const __m128 bonded = _mm_cmpgt_ps(_mm_and_ps(av, magnitude), thr);
      av = _mm_or_ps(_mm_and_ps(bonded, one), _mm_andnot_ps(bonded, av));
      pv = _mm_mul_ps(pv, av);
      _mm_storeu_ps(pq, _mm_or_ps(_mm_and_ps(live, pv), _mm_andnot_ps(live, p0)));
      _mm_storeu_ps(aq, _mm_or_ps(_mm_and_ps(live, av), _mm_andnot_ps(live, a0)));
    }
}

}  // namespace orbset
