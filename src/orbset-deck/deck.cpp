#include "deck.hpp"

#include "orbset/deck.hpp"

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
  orbset::block_input in;
  in.title = title;
  in.n = static_cast<int>(b.centres.size());
  in.ne = b.electrons;
  // A zero is written as a positive zero whatever its sign in the set, as
  // parameter files mean it.
  auto value = [](double v) { return v == 0 ? 0.0f : static_cast<float>(v); };
  for (std::size_t i = 0; i < b.centres.size(); ++i) in.h[i][i] = value(b.centres[i].h);
  for (const pi_bond& e : b.bonds) in.h[e.j][e.i] = value(e.k);
  orbset::write_cards(in, out);
}

}  // namespace orbset::deck
