/*
 * Explains a refused field by looking for a TAB, then scanning from the left for the first
 * character that does not fit, and judges from the letters and digits of a card what kind of line
 * it is. The two field functions expect text that has already been refused: they do not convert
 * it, and when no character stands out they end with a general answer. Nothing here keeps state
 * between calls.
 */
#include "orbset-check/causes.hpp"

#include <cstdio>

namespace orbset::check {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool letter(char c) { return upper(c) >= 'A' && upper(c) <= 'Z'; }

const char tab_words[] =
    "a TAB character: the deck is read in fixed columns, where a TAB counts as one column "
    "and is not a blank; type blanks instead";

}  // namespace

std::string named(char c) {
  if (c == '\t') return "a TAB character";
  const auto u = static_cast<unsigned char>(c);
  // The unsigned value keeps bytes from 0x80 up from turning negative; they and the control
  // characters are shown in hex because they cannot be relied on to print.
  if (u < 32 || u >= 127) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "the byte 0x%02X", u);
    return hex;
  }
  return std::string("'") + c + "'";
}

std::string bad_integer(std::string_view s) {
  if (s.find('\t') != std::string_view::npos) return tab_words;
  std::size_t i = s.find_first_not_of(' ');
  if (i != std::string_view::npos && (s[i] == '+' || s[i] == '-')) {
    if (s.find_first_not_of(' ', i + 1) == std::string_view::npos && i + 1 == s.size())
      return "a sign with no digit after it in the field";
    ++i;
  }
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (digit(c) || c == ' ') continue;
    if (c == '.') return "a decimal point: the order and the electron count are whole numbers";
    if (c == '+' || c == '-') return "a second sign, or a sign after the digits";
    if (letter(c)) return "the letter " + named(c) + " where a whole number belongs";
    return named(c) + " where a whole number belongs";
  }
  return "a field the order card cannot read";
}

std::string bad_real(std::string_view s) {
  if (s.find('\t') != std::string_view::npos) return tab_words;
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return "a field the matrix card cannot read";
  if (s[i] == '+' || s[i] == '-') {
    ++i;
    while (i < s.size() && s[i] == ' ') ++i;
  }
  // A word needs three characters from here on: "INX" is answered here, while a final "IN" goes on
  // to the loop and is named by its letter I.
  if (i < s.size() && (upper(s[i]) == 'I' || upper(s[i]) == 'N') && s.size() - i >= 3)
    return "a word that is not a number: only INF and NAN are read as words";
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (digit(c) || c == ' ') continue;
    if (c == '.') {
      if (point) return "a second decimal point";
      point = true;
      continue;
    }
    const char u = upper(c);
    if (u == 'E' || u == 'D' || u == 'Q' || c == '+' || c == '-') {
      std::size_t k = i + 1;
      // A bare sign after the digits also opens an exponent, as in "1-3". Only a letter may be
      // followed by a sign of its own, so "1E-3" passes over its sign while "1--3" is told of a
      // second one.
      const bool letter_opened = !(c == '+' || c == '-');
      while (k < s.size() && s[k] == ' ') ++k;
      if (k == s.size()) return "an exponent with nothing after it";
      if (letter_opened && (s[k] == '+' || s[k] == '-')) {
        ++k;
        if (k == s.size()) return "an exponent sign with no digit after it";
      }
      for (; k < s.size(); ++k) {
        if (digit(s[k]) || s[k] == ' ') continue;
        if (s[k] == '.') return "a decimal point in the exponent";
        if (s[k] == '+' || s[k] == '-') return "a second sign in the exponent: is this two numbers run together?";
        return named(s[k]) + " in the exponent";
      }
      return "a field the matrix card cannot read";
    }
    if (letter(c)) return "the letter " + named(c) + " where a number belongs";
    return named(c) + " where a number belongs";
  }
  return "a field the matrix card cannot read";
}

bool looks_like_title(std::string_view card) {
  const std::size_t first = card.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::size_t run = 0;
  // The index runs one past the end so that a run of letters touching the end of the card is
  // judged too.
  for (std::size_t i = 0; i <= card.size(); ++i) {
    if (i < card.size() && letter(card[i])) {
      ++run;
      continue;
    }
    if (run >= 2) {
      std::string w;
      for (std::size_t k = i - run; k < i; ++k) w += upper(card[k]);
      if (w != "INF" && w != "NAN") return true;
    }
    run = 0;
  }
  const char c = upper(card[first]);
  return letter(c) && c != 'E' && c != 'D' && c != 'Q' && c != 'I' && c != 'N';
}

bool looks_numeric(std::string_view card) {
  bool any = false;
  for (char c : card) {
    if (digit(c)) any = true;
    else if (!(c == ' ' || c == '.' || c == '+' || c == '-' || c == ',' || upper(c) == 'E')) return false;
  }
  return any;
}

bool blank(std::string_view card) {
  for (char c : card)
    if (c != ' ' && c != '\t') return false;
  return true;
}

}  // namespace orbset::check
