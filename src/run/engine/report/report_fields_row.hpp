// A row of report fields of one of the report's two common shapes: 8 columns
// with 4 decimals (energies, coefficients, bond orders) and 6 with 2 (the
// echoed input matrix).
#pragma once

namespace orbset {

// n >= 0 values read at x, x + stride, ..., x + (n - 1) * stride (no other
// value is read), written as n touching fields of W columns with D
// decimals: exactly n * W characters at out, field i being the text of
// fixfld(x[i * stride], W, D). Shapes: <8, 4> and <6, 2>. Uses the AVX2 form
// where the processor has AVX2, the scalar form elsewhere.
template <int W, int D>
void fixrow(const float* x, int n, int stride, char* out);

namespace detail {

// The two fast forms of fixrow, each callable on its own by tests and
// benchmarks: the scalar one, a field at a time through fixfld_shape, and
// the AVX2 one, four fields at a time, which may only be called where
// row_avx2_available() is true. Both write the bytes of fixfld field by
// field, the plain form of a row.
template <int W, int D>
void fixrow_scalar(const float* x, int n, int stride, char* out);
template <int W, int D>
void fixrow_avx2(const float* x, int n, int stride, char* out);
bool row_avx2_available();

}  // namespace detail

}  // namespace orbset
