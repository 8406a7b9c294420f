#include "convert.hpp"

#include <new>
#include <stdexcept>

#include "block.hpp"
#include "deck.hpp"
#include "map.hpp"
#include "molecule.hpp"
#include "systems.hpp"

namespace orbset::deck {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at s[i] of a printable
// character (no C1 control), or 0.
std::size_t printable_utf8(const std::string& s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (c >= 0xF5) len = 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k)
    if (!continuation(static_cast<unsigned char>(s[i + k]))) return 0;
  const auto c1 = static_cast<unsigned char>(s[i + 1]);
  if (c == 0xC2 && c1 < 0xA0) return 0;                  // C1 controls
  if (c == 0xE0 && c1 < 0xA0) return 0;                  // overlong
  if (c == 0xED && c1 >= 0xA0) return 0;                 // surrogates
  if (c == 0xF0 && c1 < 0x90) return 0;                  // overlong
  if (c == 0xF4 && c1 >= 0x90) return 0;                 // beyond U+10FFFF
  return len;
}

std::string where(const record& r) {
  std::string s = r.where.file + ":" + std::to_string(r.where.line) + ": ";
  if (r.where.record > 0) s += "record " + std::to_string(r.where.record) + " ";
  // A SMILES is ASCII: anything else in it is shown escaped.
  if (!r.where.name.empty() || r.fmt == format::sd) return s + "'" + shown(r.where.name) + "'";
  return s + "'" + shown(r.text, false) + "'";
}

}  // namespace

std::string shown(const std::string& text, bool utf8) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c >= 0x80 && utf8) {
      if (const std::size_t len = printable_utf8(text, i)) {
        out.append(text, i, len);
        i += len;
        continue;
      }
    }
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
    ++i;
  }
  return out;
}

void convert(const record& r, const settings& s, converted& out) {
  out = converted{};
  auto skip = [&](const std::string& reason) {
    out.deck.clear();
    out.map.clear();
    out.blocks = 0;
    // RDKit's messages may run over several lines; a skip is one line, and
    // says what it quotes of the input in visible characters only.
    std::string one_line = reason;
    for (char& ch : one_line)
      if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    while (!one_line.empty() && one_line.back() == ' ') one_line.pop_back();
    out.diagnostic = where(r) + ": skipped: " + shown(one_line);
  };
  // Whatever one molecule raises, from RDKit or from memory running out,
  // is that molecule's skip; the run goes on with the next.
  if (!r.refused.empty()) return skip(r.refused);
  try {
    parsed p = r.fmt == format::smiles ? from_smiles(r.text, s.map) : from_molblock(r.text, s.map);
    std::string reason;
    const std::vector<typed_system> systems = typed_systems(p, r.where.name, *s.set, s.typing, max_order, reason);
    if (systems.empty()) return skip(reason);
    const int count = static_cast<int>(systems.size());
    for (int i = 0; i < count; ++i) {
      const typed_system& t = systems[static_cast<std::size_t>(i)];
      write_block(t.title, t.b, out.deck);
      if (s.map) write_map_line(r.where, p.g, t.title, i + 1, count, t.b, out.map);
      ++out.blocks;
    }
  } catch (const std::bad_alloc&) {
    skip("out of memory");
  } catch (const std::exception& e) {
    skip(std::string("invalid structure: ") + e.what());
  } catch (...) {
    skip("invalid structure: an unexpected failure inside the structure library");
  }
}

}  // namespace orbset::deck
