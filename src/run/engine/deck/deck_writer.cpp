// The card writer of the public library: every text it writes is read back
// here, through the reader's own field grammar, before it is taken, so that
// a written deck gives back the block's bits whatever the value.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "orbset/deck.hpp"
#include "run/engine/deck/card_cutter.hpp"
#include "run/engine/deck/deck_fields.hpp"

namespace orbset {

namespace {

// The text right-justified in a field, if it fits and reads back as v.
std::optional<std::string> if_exact(std::string_view text, float v) {
  if (text.size() > static_cast<std::size_t>(matrix_field_width)) return std::nullopt;
  std::string f(static_cast<std::size_t>(matrix_field_width) - text.size(), ' ');
  f += text;
  float back = 0;
  if (!realval(f.data(), matrix_field_width, back) ||
      std::bit_cast<std::uint32_t>(back) != std::bit_cast<std::uint32_t>(v))
    return std::nullopt;
  return f;
}

// The shortest of the tighter spellings of a finite nonzero v, built from
// its shortest digits (v = d.ddd x 10^exp10): a decimal below 1 without its
// leading zero, a whole number without its point, or the digits as a whole
// number with an exponent, opened by a bare sign where it is negative
// ("15-10" for 1.5e-9). A point inside the digits is the usual spelling,
// which has been tried.
std::optional<std::string> tight(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));  // "d.ddde-XX"
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp10 = 0;  // of the first digit
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
  const int k = static_cast<int>(digits.size());
  const std::string sign = std::signbit(v) ? "-" : "";

  std::string best;
  auto offer = [&](const std::string& t) {
    if (best.empty() || t.size() < best.size()) best = t;
  };
  if (exp10 < 0) offer(sign + "." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + digits);
  if (exp10 >= k - 1) offer(sign + digits + std::string(static_cast<std::size_t>(exp10 - k + 1), '0'));
  const int scale = exp10 - (k - 1);  // v = digits x 10^scale
  offer(sign + digits + (scale < 0 ? "-" : "e") + std::to_string(scale < 0 ? -scale : scale));
  return if_exact(best, v);
}

std::string what_element(int i, int j, float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return "element (" + std::to_string(i) + ", " + std::to_string(j) + ") = " + text;
}

}  // namespace

std::optional<std::string> card_field(float v) {
  if (std::isnan(v)) return if_exact(std::signbit(v) ? "-nan" : "nan", v);
  if (std::isinf(v)) return if_exact(v < 0 ? "-inf" : "inf", v);
  if (v == 0) return if_exact(std::signbit(v) ? "-0." : "0.", v);
  // The usual spelling: the shortest digits, fixed or with an exponent,
  // whichever is shorter, and a whole number with its point.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string usual(buf, r.ptr);
  if (usual.find_first_of(".e") == std::string::npos) usual += '.';
  if (auto f = if_exact(usual, v)) return f;
  return tight(v);
}

void write_cards(const block_input& b, std::string& out) {
  if (b.n < 1 || b.n > max_order)
    throw std::invalid_argument("order " + std::to_string(b.n) + " is outside 1 .. " + std::to_string(max_order));
  if (b.ne < -99 || b.ne > most_electrons(b.n))
    throw std::invalid_argument(std::to_string(b.ne) + " electrons are outside -99 .. " +
                                std::to_string(most_electrons(b.n)) + " for order " + std::to_string(b.n));
  if (b.title.size() > static_cast<std::size_t>(title_columns))
    throw std::invalid_argument("the title is longer than " + std::to_string(title_columns) + " characters");
  if (b.title.find_first_of("\r\n") != std::string::npos)
    throw std::invalid_argument("the title holds a line end");
  std::string cards = b.title;
  cards += '\n';
  char order[16];
  std::snprintf(order, sizeof order, "%*d%*d\n", order_field_width, b.n, order_field_width, b.ne);
  cards += order;
  for (int i = 0; i < b.n; ++i) {
    for (int j = 0; j <= i; ++j) {
      const float v = b.h[i][j];
      // The zeros and ones of a deck, nearly all its fields, go straight.
      if (std::bit_cast<std::uint32_t>(v) == 0)
        cards += "   0.";
      else if (v == 1.0f)
        cards += "   1.";
      else if (const auto f = card_field(v))
        cards += *f;
      else
        throw std::invalid_argument(what_element(i + 1, j + 1, v) + " has no five-column field");
    }
    cards += '\n';
  }
  out += cards;
}

}  // namespace orbset
