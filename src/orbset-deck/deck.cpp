#include "deck.hpp"

#include <cstdio>

namespace orbset::deck {

namespace {

// Cuts s to at most width bytes without splitting a UTF-8 sequence.
std::string cut(std::string s, std::size_t width) {
  if (s.size() <= width) return s;
  std::size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

}  // namespace

std::string block_title(const std::string& name, int index, int count) {
  std::string clean = name;
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  std::string suffix;
  if (count > 1) suffix = " [" + std::to_string(index) + "/" + std::to_string(count) + "]";
  return cut(clean, static_cast<std::size_t>(title_width) - suffix.size()) + suffix;
}

void write_block(const std::string& title, const block& b, std::string& out) {
  const std::size_t n = b.centres.size();
  out += title;
  out += '\n';
  char order[8];
  std::snprintf(order, sizeof order, "%3d%3d", static_cast<int>(n), b.electrons);
  out += order;
  out += '\n';
  std::vector<double> a(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) a[i * n + i] = b.centres[i].h;
  for (const pi_bond& e : b.bonds) {
    a[static_cast<std::size_t>(e.j) * n + static_cast<std::size_t>(e.i)] = e.k;
  }
  // Most fields of a lower triangle are the zeros of unbonded pairs and the
  // ones of C-C bonds; they skip the general formatting.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      const double v = a[i * n + j];
      if (v == 0) out += "   0.";
      else if (v == 1) out += "   1.";
      else out += *field(v);
    }
    out += '\n';
  }
}

}  // namespace orbset::deck
