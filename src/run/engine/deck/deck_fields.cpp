#include "run/engine/deck/deck_fields.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace orbset {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool alnum(char c) { return digit(c) || (upper(c) >= 'A' && upper(c) <= 'Z'); }

// Whether s[i, len) is "inf" or "nan" in any case, then only blanks ("nan"
// may carry an empty pair of parentheses first); once a blank has come,
// letters and digits are passed over too.
bool word(const char* s, int i, int len) {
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
  return true;
}

}  // namespace

bool intval(const char* s, int len, int& out) {
  int i = 0;
  while (i < len && s[i] == ' ') ++i;
  // Canonical text: a minus sign if any, then the digits from the first one
  // that is not zero; an int has at most ten of them.
  char text[12];
  int n = 0;
  if (i < len && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') text[n++] = '-';
    if (++i == len) return false;
  }
  const int first = n;
  for (; i < len; ++i) {
    if (digit(s[i])) {
      if (n == first && s[i] == '0') continue;
      if (n - first == 10) return false;
      text[n++] = s[i];
    } else if (s[i] != ' ') {
      return false;
    }
  }
  if (n == first) {
    out = 0;
    return true;
  }
  int v = 0;
  if (std::from_chars(text, text + n, v).ec != std::errc()) return false;
  out = v;
  return true;
}

bool realval(const char* s, int len, float& out) {
  // Wider than any field. The bound keeps the canonical text in a small
  // buffer (it is at most two characters longer than the field), and lets
  // the sign of the exponent tell at which end of the range a value beyond
  // it lies (see the end).
  if (len > 19) return false;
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

  char text[24];
  int n = 0;
  if (neg) text[n++] = '-';
  bool tiny = false;  // a negative exponent
  if (len - i >= 3 && (upper(s[i]) == 'I' || upper(s[i]) == 'N')) {
    if (!word(s, i, len)) return false;
    for (int k = 0; k < 3; ++k) text[n++] = s[i + k];
  } else {
    // Significand: digits with at most one point; a leading zero where no
    // digit comes before the point, and "0" where there is no digit at all.
    bool point = false, digits = false;
    char opener = 0;
    for (; i < len; ++i) {
      const char c = s[i];
      if (digit(c)) {
        text[n++] = c;
        digits = true;
      } else if (c == '.') {
        if (point) return false;
        point = true;
        if (!digits) text[n++] = '0';
        text[n++] = '.';
      } else if (c == ' ') {
      } else if (upper(c) == 'E' || upper(c) == 'D' || upper(c) == 'Q' || c == '+' || c == '-') {
        opener = c;
        ++i;
        break;
      } else {
        return false;
      }
    }
    if (!point && !digits) text[n++] = '0';

    // Exponent, opened by a letter or by its own sign; after a sign, blanks
    // without a digit are exponent 0 and the exponent is left out.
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
      const int mark = n;
      text[n++] = 'e';
      if (eneg) text[n++] = '-';
      const int edigits = n;
      for (; i < len; ++i) {
        if (digit(s[i]))
          text[n++] = s[i];
        else if (s[i] != ' ')
          return false;
      }
      if (n == edigits) n = mark;
      tiny = eneg;
    }
  }

  float v = 0.0f;
  const auto r = std::from_chars(text, text + n, v);
  if (r.ec == std::errc::result_out_of_range) {
    // A nonzero significand of at most 19 characters lies between 10^-18
    // and 10^19: with an exponent of at least 0 the value is far above the
    // smallest subnormal, with a negative one below 10^18. So a value
    // beyond the range is beyond its small end exactly when the exponent
    // is negative.
    const std::uint32_t sign = neg ? 0x80000000u : 0u;
    v = std::bit_cast<float>(sign | (tiny ? 0u : 0x7F800000u));
  }
  out = v;
  return true;
}

}  // namespace orbset
