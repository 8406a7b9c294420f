#include "convert.hpp"

#include "block.hpp"
#include "deck.hpp"
#include "map.hpp"
#include "molecule.hpp"

namespace orbset::deck {

namespace {

std::string where(const record& r) {
  std::string s = r.where.file + ":" + std::to_string(r.where.line) + ": ";
  if (r.where.record > 0) s += "record " + std::to_string(r.where.record) + " ";
  const std::string& label = !r.where.name.empty() || r.fmt == format::sd ? r.where.name : r.text;
  return s + "'" + label + "'";
}

}  // namespace

void convert(const record& r, const settings& s, converted& out) {
  out = converted{};
  parsed p = r.fmt == format::smiles ? from_smiles(r.text, s.map) : from_molblock(r.text, s.map);
  auto skip = [&](const std::string& reason) {
    out.deck.clear();
    out.map.clear();
    out.blocks = 0;
    // RDKit's messages may run over several lines; a skip is one line.
    std::string one_line = reason;
    for (char& ch : one_line)
      if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    while (!one_line.empty() && one_line.back() == ' ') one_line.pop_back();
    out.diagnostic = where(r) + ": skipped: " + one_line;
  };
  if (!p.ok) return skip(p.reason);
  std::vector<pi_system> systems = find_pi_systems(p.g, s.typing);
  if (systems.empty()) return skip("no pi centre");
  const std::string& name = r.where.name.empty() ? p.g.smiles : r.where.name;
  const int count = static_cast<int>(systems.size());
  block b;
  std::string reason;
  for (int i = 0; i < count; ++i) {
    if (!make_block(p.g, systems[static_cast<std::size_t>(i)], *s.set, b, reason)) return skip(reason);
    std::string title = block_title(name, i + 1, count);
    write_block(title, b, out.deck);
    if (s.map) write_map_line(r.where, p.g, title, i + 1, count, b, out.map);
    ++out.blocks;
  }
}

}  // namespace orbset::deck
