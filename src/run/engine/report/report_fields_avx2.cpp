// The AVX2 form of fixrow: four fields at a time, one per 64-bit lane.
//
// Why it writes the bytes of fixfld_shape: a group of four values is
// rendered here only when each of them rounds to a magnitude below 100, the
// values fixfld_shape writes in its fixed layout; any other group goes
// through fixfld_shape value by value. For the values rendered here:
//  - the rounded value r is the one fixfld_shape computes, ties to even
//    (the argument is at render4);
//  - the integer part and the decimal pairs are the exact quotients and
//    remainders of r by powers of ten (argument at split_digits);
//  - each pair's two digits are exact (checked at compile time), and the
//    first four columns are the entry of detail::heads for the sign and the
//    integer part (case analysis at the end of render4).
// Values are only moved and their bits handled as integers, so no
// floating-point flag can be raised.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "run/engine/report/report_fields_fast.hpp"
#include "run/engine/report/report_fields_row.hpp"

namespace orbset {

namespace {

#define ORBSET_AVX2 __attribute__((target("avx2")))

constexpr std::uint64_t two32 = std::uint64_t{1} << 32;

// Constants that the compiler would otherwise build from immediates in every
// group (two vector instructions each), or whose multiplication it would
// turn into several shifts and additions: made once per row and kept opaque,
// they stay in registers or are read from memory.
struct row_consts {
  __m256i k6554, k2559, round, chars, ip9;
};

ORBSET_AVX2 inline __m256i opaque(__m256i v) {
  asm("" : "+x"(v));
  return v;
}

ORBSET_AVX2 inline row_consts make_consts() {
  return {opaque(_mm256_set1_epi16(6554)), opaque(_mm256_set1_epi16(2559)),
          opaque(_mm256_set1_epi64x((1LL << 40) - 1)), opaque(_mm256_set1_epi64x(0x303030302E303020)),
          opaque(_mm256_set1_epi64x((10LL << 32) - 1))};
}

// The digits of a number v below 100 in each 16-bit word, tens in the low
// byte and ones in the high byte (in memory order, as they are read): with
// t = (v * 6554) >> 16 = v / 10 (6554 / 2^16 exceeds 1/10 by less than
// 1/10 / 99), that is t + 256 (v - 10 t) = 256 v - 2559 t.
constexpr bool pair_digits_exact() {
  for (std::uint32_t v = 0; v < 100; ++v) {
    const std::uint32_t t = (v * 6554) >> 16;
    if (t != v / 10 || ((256 * v - 2559 * t) & 0xFFFF) != v / 10 + 256 * (v % 10)) return false;
  }
  return true;
}
static_assert(pair_digits_exact());

ORBSET_AVX2 inline __m256i pair_digits(__m256i v, const row_consts& k) {
  const __m256i tens = _mm256_mulhi_epu16(v, k.k6554);
  return _mm256_sub_epi16(_mm256_slli_epi16(v, 8), _mm256_mullo_epi16(tens, k.k2559));
}

// The two-digit numbers of r < 100 * 10^D in 16-bit words of each lane:
// word 1 the integer part ip, words 2 and 3 the decimals two at a time
// (word 3 zero for D = 2), word 0 anything; and p, whose high half is ip.
//
// With m = ceil(2^32 / 10^D) and err = m 10^D - 2^32, r m = ip 2^32 + f where
// f / 2^32 = fr / 10^D + r err / (10^D 2^32), fr = r - ip 10^D. When
// r err < 2^32 for every r in range (checked below), f 10^D / 2^32 lies in
// [fr, fr + 1): the high half of r m is the exact ip, and multiplying the low
// half f by 100 gives the first decimal pair in the high half, then the low
// half of that by 100 the next pair, since the pairs read in turn are the
// digits of floor(f 10^D / 2^32) = fr. The last product is taken times 2^16
// more, which puts its pair in word 3 instead of word 2.
struct split {
  __m256i words, p;
};

template <int D>
ORBSET_AVX2 inline split split_digits(__m256i r) {
  constexpr std::uint64_t scale = detail::pow10(D), limit = 100 * scale;
  constexpr std::uint64_t m = two32 / scale + 1;
  static_assert(two32 % scale != 0 && m < two32, "m must be the ceiling and fit in 32 bits");
  static_assert(limit * (m * scale - two32) < two32, "the error must stay below one unit of fr");
  const __m256i p = _mm256_mul_epu32(r, _mm256_set1_epi64x(static_cast<long long>(m)));
  const __m256i q = _mm256_mul_epu32(p, _mm256_set1_epi64x(100));  // first pair in word 2
  __m256i words = q;
  if constexpr (D == 4) {
    const __m256i second = _mm256_mul_epu32(q, _mm256_set1_epi64x(100 << 16));  // second pair in word 3
    words = _mm256_blend_epi16(words, second, 0x88);
  } else {
    static_assert(D == 2, "shapes with 2 or 4 decimals");
  }
  words = _mm256_blend_epi16(words, _mm256_srli_epi64(p, 16), 0x22);  // ip in word 1
  return {words, p};
}

// Four values as their bits, each in the low half of a 64-bit lane; the
// values are moved, never computed with.
template <bool unit>
ORBSET_AVX2 inline __m256i load4(const float* x, int stride) {
  if constexpr (unit) return _mm256_cvtepu32_epi64(_mm_castps_si128(_mm_loadu_ps(x)));
  return _mm256_cvtepu32_epi64(_mm_castps_si128(_mm_setr_ps(x[0], x[stride], x[2 * stride], x[3 * stride])));
}

// The first n < 4 of them, +0 in the other lanes (a value of the fixed
// layout); nothing past the n values is read.
ORBSET_AVX2 inline __m256i load_part(const float* x, int stride, int n) {
  return _mm256_cvtepu32_epi64(_mm_castps_si128(
      _mm_setr_ps(x[0], n > 1 ? x[stride] : 0.0f, n > 2 ? x[2 * stride] : 0.0f, 0.0f)));
}

// Four fields of 4 + D characters, one in the low 4 + D bytes of each
// 64-bit lane of text; fits is false, and text meaningless, when any of the
// four values lies outside the fixed layout.
struct group {
  __m256i text;
  bool fits;
};

template <int D>
ORBSET_AVX2 inline group render4(__m256i bits, const row_consts& k) {
  constexpr std::uint64_t scale = detail::pow10(D);
  constexpr std::uint64_t limit = 100 * scale;  // r must stay below: |x| < 100 after rounding

  // fixfld_shape rounds num * 2^-s to an integer, ties to even, where
  // num = significand * 10^D and s = 150 - biased exponent. Here the same
  // value is u * 2^-41 with u = num * 2^c, c = 41 - s, so that the rounding
  // shift is always 41; num < 2^24 * 10^4 < 2^38. c is held to [0, 25]:
  //  - for s from 16 to 41, u is num times 2^c exactly, below 2^63: the
  //    same value rounded the same way, to the same r;
  //  - for s > 41 (c held at 0) the value num 2^-s is below 1/16 and rounds
  //    to 0, and so does u 2^-41 = num 2^-41 < 1/8 (zeros and subnormals,
  //    taken with the implicit bit as fixfld_shape takes them, are among
  //    these);
  //  - for s < 16 (|x| >= 256, infinities and NaNs too; c held at 25) u is
  //    num 2^25 and r is at least 2^23 * 10^D / 2^16 >= 128 * 10^D, refused
  //    below as it must be, as are all values with s = 16 (|x| >= 128).
  // Rounding: adding just under half of 2^41, plus the last bit of the
  // truncated quotient, carries into the quotient exactly when the rest is
  // above half, or is half and the quotient odd.
  const __m256i ebits = _mm256_srli_epi32(_mm256_slli_epi32(bits, 1), 24);
  const __m256i c = _mm256_min_epu16(_mm256_subs_epu16(ebits, _mm256_set1_epi64x(150 - 41)), _mm256_set1_epi64x(25));
  const __m256i sig = _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x7FFFFF)), _mm256_set1_epi64x(0x800000));
  const __m256i u = _mm256_sllv_epi64(_mm256_mul_epu32(sig, _mm256_set1_epi64x(static_cast<long long>(scale))), c);
  const __m256i odd = _mm256_and_si256(_mm256_srli_epi64(u, 41), _mm256_set1_epi64x(1));
  const __m256i r = _mm256_srli_epi64(_mm256_add_epi64(_mm256_add_epi64(u, k.round), odd), 41);

  // r is below 2^23, so the signed compare is the unsigned one.
  const __m256i outside = _mm256_cmpgt_epi64(r, _mm256_set1_epi64x(static_cast<long long>(limit - 1)));
  if (_mm256_movemask_epi8(outside) != 0) return {_mm256_setzero_si256(), false};

  // Each lane's bytes: ip's two digits moved to columns 1 and 2, nothing in
  // columns 0 and 3, the decimals in columns 4 to 3 + D.
  const split sp = split_digits<D>(r);
  const __m256i place = _mm256_setr_epi8(-128, 2, 3, -128, 4, 5, 6, 7, -128, 10, 11, -128, 12, 13, 14, 15,
                                         -128, 2, 3, -128, 4, 5, 6, 7, -128, 10, 11, -128, 12, 13, 14, 15);
  const __m256i t = _mm256_shuffle_epi8(pair_digits(sp.words, k), place);

  // As characters, the first four columns must read as detail::heads[100 *
  // sign + ip]. Adding ' ', '0', '0', '.', '0', ... gives a blank, the tens
  // digit, the ones digit and the point. With ip >= 10 that is the entry
  // when positive, and a '-' (' ' + 0x0D) in column 0 makes it the negative
  // one. With ip < 10 the tens digit is 0 and column 1 must read ' ': ' '
  // is added there instead of '0', and when negative the sign's 0x0D goes
  // to column 1 instead of 0. No column passes 0x7F, so these 64-bit
  // additions carry nothing from one column to the next.
  const __m256i narrow = _mm256_andnot_si256(_mm256_cmpgt_epi64(sp.p, k.ip9),
                                             _mm256_set1_epi64x(8));  // 8 where ip < 10, else 0
  const __m256i chars = _mm256_sub_epi64(k.chars, _mm256_slli_epi64(narrow, 9));
  const __m256i neg = _mm256_and_si256(_mm256_srai_epi32(bits, 31), _mm256_set1_epi64x(0x0D));  // 0x0D if the sign bit is set
  const __m256i sign = _mm256_sllv_epi64(neg, narrow);
  return {_mm256_add_epi64(_mm256_add_epi64(t, chars), sign), true};
}

// Stores the four fields of text touching each other: 4 W bytes at out.
template <int W>
ORBSET_AVX2 inline void store4(__m256i text, char* out) {
  if constexpr (W == 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), text);
  } else {
    static_assert(W == 6, "fields of 6 or 8 columns");
    // Each 128-bit half packs its two fields into 12 bytes, then the halves'
    // first three 32-bit words are joined: 24 bytes, stored as 16 and 8.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -128, -128, -128, -128,
                                          0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -128, -128, -128, -128);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(text, pack),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
  }
}

// A row of fewer than four values: one group with +0 in the missing lanes,
// of which only the n fields are kept. Out of line, like the scalar form that
// takes the groups that leave the fixed layout, so that the loop over the
// groups keeps its registers.
template <int W, int D>
[[gnu::noinline]] ORBSET_AVX2 void short_row(const float* x, int n, int stride, char* out) {
  const group g = render4<D>(load_part(x, stride, n), make_consts());
  if (!g.fits) return detail::fixrow_scalar<W, D>(x, n, stride, out);
  char four[4 * W];
  store4<W>(g.text, four);
  if (n == 1)
    std::memcpy(out, four, W);
  else if (n == 2)
    std::memcpy(out, four, 2 * W);
  else
    std::memcpy(out, four, 3 * W);
}

// The four fields from x[0] on.
template <int W, int D, bool unit>
ORBSET_AVX2 inline void four_fields(const float* x, int stride, char* out, const row_consts& k) {
  const group g = render4<D>(load4<unit>(x, stride), k);
  if (g.fits)
    store4<W>(g.text, out);
  else
    detail::fixrow_scalar<W, D>(x, 4, stride, out);
}

// Groups of four; when n is not a multiple of four, the last group ends at
// the row's end and overlaps the one before it, whose fields it writes
// again with the same text.
template <int W, int D, bool unit>
ORBSET_AVX2 inline void groups(const float* x, int n, int stride, char* out) {
  const row_consts k = make_consts();
  int i = 0;
  for (; i <= n - 4; i += 4) four_fields<W, D, unit>(x + i * stride, stride, out + i * W, k);
  if (i < n) four_fields<W, D, unit>(x + (n - 4) * stride, stride, out + (n - 4) * W, k);
}

template <int W, int D>
ORBSET_AVX2 void row(const float* x, int n, int stride, char* out) {
  static_assert(W == D + 4, "a head of four columns and the decimals, no blanks before");
  if (n >= 4) {
    if (stride == 1) return groups<W, D, true>(x, n, 1, out);
    return groups<W, D, false>(x, n, stride, out);
  }
  if (n > 0) short_row<W, D>(x, n, stride, out);
}

#undef ORBSET_AVX2

}  // namespace

namespace detail {

template <int W, int D>
void fixrow_avx2(const float* x, int n, int stride, char* out) {
  row<W, D>(x, n, stride, out);
}

template void fixrow_avx2<8, 4>(const float*, int, int, char*);
template void fixrow_avx2<6, 2>(const float*, int, int, char*);

}  // namespace detail

}  // namespace orbset
