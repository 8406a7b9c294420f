#include "run/deck/deck_fields.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "run/deck/decimal.hpp"

namespace orbset {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool alnum(char c) { return digit(c) || (upper(c) >= 'A' && upper(c) <= 'Z'); }

// "inf" or "nan" at s[i], in any case, then only blanks ("nan" may carry an
// empty pair of parentheses first); once a blank has come, letters and digits
// are passed over too.
bool word(const char* s, int i, int len, bool neg, float& out) {
  const char w[3] = {upper(s[i]), upper(s[i + 1]), upper(s[i + 2])};
  const bool inf = w[0] == 'I' && w[1] == 'N' && w[2] == 'F';
  const bool nan = w[0] == 'N' && w[1] == 'A' && w[2] == 'N';
  if (!inf && !nan) return false;
  i += 3;
  if (nan && i + 1 < len && s[i] == '(' && s[i + 1] == ')') i += 2;
  bool blank = false;
  for (; i < len; ++i) {
    if (s[i] == ' ')
      blank = true;
    else if (!(blank && alnum(s[i])))
      return false;
  }
  const std::uint32_t sign = neg ? 0x80000000u : 0u;
  out = std::bit_cast<float>(sign | (inf ? 0x7F800000u : 0x7FC00000u));
  return true;
}

// The digits from p on appended to m; returns the end of them.
const char* take_digits(const char* p, const char* end, std::uint32_t& m) {
  for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
    m = m * 10 + d;
  return p;
}

// The plain decimal of nearly every deck field, in at most eight
// characters: blanks, a sign, digits with at most one point among them,
// blanks. Eight characters hold at most eight digits, so the significand
// stays below 10^8. False, leaving the field to the general reading, for
// any other text and for a sign with neither digit nor point after it (that
// field reads as positive zero).
bool plain(const char* p, int len, float& out) {
  const char* const end = p + len;
  // The leading blanks of a full field, four at once: on x86-64 the first
  // character is the lowest byte of x.
  if (len >= 4) {
    std::uint32_t x;
    std::memcpy(&x, p, 4);
    x ^= 0x20202020u;
    p += x ? std::countr_zero(x) >> 3 : 4;
  }
  while (p != end && *p == ' ') ++p;
  bool neg = false;
  if (p != end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  std::uint32_t m = 0;
  const char* const lead = p;
  p = take_digits(p, end, m);
  int places = 0;
  if (p != end && *p == '.') {
    const char* const point = ++p;
    p = take_digits(p, end, m);
    places = static_cast<int>(p - point);
  } else if (p == lead && neg) {
    return false;
  }
  while (p != end && *p == ' ') ++p;
  if (p != end) return false;
  out = short_decimal(neg, m, places);
  return true;
}

}  // namespace

bool intval(const char* s, int len, int& out) {
  int i = 0;
  while (i < len && s[i] == ' ') ++i;
  bool neg = false;
  if (i < len && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    if (++i == len) return false;
  }
  int v = 0;
  for (; i < len; ++i) {
    if (digit(s[i]))
      v = v * 10 + (s[i] - '0');
    else if (s[i] != ' ')
      return false;
  }
  out = neg ? -v : v;
  return true;
}

bool realval(const char* s, int len, float& out) {
  // "   0." and "   1.", together nearly every field of a deck, in one test
  // of the first four characters as a word (the first is its lowest byte):
  // three blanks and a digit that is '0' or '1', whose lowest bit is the
  // value. The value is picked without a branch between the two, which the
  // zeros and ones of a deck would send either way at random.
  if (len == 5 && s[4] == '.') {
    std::uint32_t x;
    std::memcpy(&x, s, 4);
    if ((x & ~(1u << 24)) == 0x30202020u) {
      out = std::bit_cast<float>(((x >> 24) & 1u) * std::bit_cast<std::uint32_t>(1.0f));
      return true;
    }
  }
  if (len <= 8 && plain(s, len, out)) return true;
  return realval_general(s, len, out);
}

bool realval_general(const char* s, int len, float& out) {
  if (len > 19) return false;  // wider than any field; keeps m exact
  int i = 0;
  while (i < len && s[i] == ' ') ++i;
  bool neg = false;
  if (i < len && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
    while (i < len && s[i] == ' ') ++i;
  }
  if (i == len) {
    out = 0.0f;  // blank, or a sign alone: positive zero
    return true;
  }
  if (len - i >= 3 && (upper(s[i]) == 'I' || upper(s[i]) == 'N'))
    return word(s, i, len, neg, out);

  // Significand: at most 19 digits fit in m, and a field is 5 wide.
  std::uint64_t m = 0;
  int scale = 0;
  bool point = false;
  char opener = 0;
  for (; i < len; ++i) {
    const char c = s[i];
    if (digit(c)) {
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) --scale;
    } else if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c == ' ') {
    } else if (upper(c) == 'E' || upper(c) == 'D' || upper(c) == 'Q' || c == '+' || c == '-') {
      opener = c;
      ++i;
      break;
    } else {
      return false;
    }
  }

  // Exponent, opened by a letter or by its own sign.
  int ex = 0;
  if (opener) {
    bool sign = opener == '+' || opener == '-';
    bool eneg = opener == '-';
    if (!sign) {
      while (i < len && s[i] == ' ') ++i;
      if (i == len) return false;
      if (s[i] == '+' || s[i] == '-') {
        sign = true;
        eneg = s[i++] == '-';
      }
    }
    if (sign && i == len) return false;
    // Past 10^6 every significand gives infinity or zero, so the exponent
    // stops growing there rather than overflow in a text longer than a field.
    for (; i < len; ++i) {
      if (digit(s[i]))
        ex = ex < 1000000 ? ex * 10 + (s[i] - '0') : ex;
      else if (s[i] != ' ')
        return false;
    }
    if (eneg) ex = -ex;
  }

  out = decimal_to_float(neg, m, ex + scale);
  return true;
}

}  // namespace orbset
