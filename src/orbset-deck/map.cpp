#include "map.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace orbset::deck {

void write_map_line(const origin& o, const graph& g, const std::string& title, int index,
                    int count, const block& b, std::string& out) {
  nlohmann::ordered_json j;
  j["file"] = o.file;
  j["line"] = o.line;
  if (o.record > 0) j["record"] = o.record;
  j["name"] = o.name;
  j["smiles"] = g.smiles;
  j["title"] = title;
  j["system"] = index;
  j["systems"] = count;
  nlohmann::ordered_json centres = nlohmann::ordered_json::array();
  for (const centre& c : b.centres) {
    const graph_atom& a = g.atoms[static_cast<std::size_t>(c.atom)];
    nlohmann::ordered_json e;
    e["atom"] = c.atom;
    e["element"] = a.symbol;
    e["type"] = c.type;
    e["electrons"] = c.electrons;
    e["h"] = c.h;
    // Depiction coordinates to 1/10000 of a bond length: enough for a
    // picture, and short lines.
    if (g.has_coords) e["xy"] = {std::round(a.x * 1e4) / 1e4, std::round(a.y * 1e4) / 1e4};
    centres.push_back(std::move(e));
  }
  j["centres"] = std::move(centres);
  nlohmann::ordered_json bonds = nlohmann::ordered_json::array();
  for (const pi_bond& e : b.bonds) {
    nlohmann::ordered_json x;
    x["pair"] = {e.i + 1, e.j + 1};
    x["k"] = e.k;
    bonds.push_back(std::move(x));
  }
  j["bonds"] = std::move(bonds);
  j["charge"] = b.charge;
  j["electrons"] = b.electrons;
  // Replace invalid UTF-8 in names rather than fail on them.
  out += j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  out += '\n';
}

}  // namespace orbset::deck
