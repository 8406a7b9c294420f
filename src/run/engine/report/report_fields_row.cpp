/*
 * Writes a row of fields through the AVX2 form when the flag set at start-up allows it, otherwise
 * through a scalar loop over fixfld_shape.
 */
#include "run/engine/report/report_fields_row.hpp"

#include "common/cpu.hpp"
#include "run/engine/report/report_fields_fast.hpp"

namespace orbset {

namespace {

// Chosen once, by the one probe of the processor.
const bool has_avx2 = cpu().avx2;

}  // namespace

namespace detail {

bool row_avx2_available() { return has_avx2; }

template <int W, int D>
void fixrow_scalar(const float* x, int n, int stride, char* out) {
  // stride counts floats and W characters: with stride 20 and W 8, field 2 reads x[40] and starts
  // at out + 16.
  for (int i = 0; i < n; ++i, out += W) fixfld_shape<W, D>(x[i * stride], out);
}

}  // namespace detail

template <int W, int D>
void fixrow(const float* x, int n, int stride, char* out) {
#if !ORBSET_PORTABLE
  if (has_avx2) return detail::fixrow_avx2<W, D>(x, n, stride, out);
#endif
  detail::fixrow_scalar<W, D>(x, n, stride, out);
}

// The template bodies are visible only here, so any other shape would compile but not link.
template void fixrow<8, 4>(const float*, int, int, char*);
template void fixrow<6, 2>(const float*, int, int, char*);
template void detail::fixrow_scalar<8, 4>(const float*, int, int, char*);
template void detail::fixrow_scalar<6, 2>(const float*, int, int, char*);

}  // namespace orbset
