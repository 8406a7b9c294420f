#include "map.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "companion/map_keys.hpp"
#include "companion/matrix_digest.hpp"
#include "deck.hpp"
#include "orbset/deck.hpp"

namespace orbset::deck {

void write_map_line(const origin& o, const graph& g, const std::string& title, int index,
                    int count, const block& b, std::string& out) {
  nlohmann::ordered_json j;
  j[map_key::file] = o.file;
  j[map_key::line] = o.line;
  if (o.record > 0) j[map_key::record] = o.record;
  j[map_key::name] = o.name;
  j[map_key::smiles] = g.smiles;
  j[map_key::title] = title;
  j[map_key::order] = b.centres.size();
  // The digest is of the block as the deck reader reads its cards back.
  std::string cards;
  write_block(title, b, cards);
  try {
    orbset::deck_reader back(cards.data(), cards.size());
    orbset::block_input in;
    if (back.next(in)) j[map_key::digest] = companion::matrix_digest(in);
  } catch (const orbset::deck_error&) {
    // A block orbset would refuse has nothing to tie a map line to.
  }
  j[map_key::system] = index;
  j[map_key::systems] = count;
  nlohmann::ordered_json centres = nlohmann::ordered_json::array();
  for (const centre& c : b.centres) {
    const graph_atom& a = g.atoms[static_cast<std::size_t>(c.atom)];
    nlohmann::ordered_json e;
    e[map_key::atom] = c.atom;
    e[map_key::element] = a.symbol;
    e[map_key::type] = c.type;
    e[map_key::electrons] = c.electrons;
    e[map_key::reference] = c.reference;
    e[map_key::h] = c.h;
    // Depiction coordinates to 1/10000 of a bond length: enough for a
    // picture, and short lines.
    if (g.has_coords) e[map_key::xy] = {std::round(a.x * 1e4) / 1e4, std::round(a.y * 1e4) / 1e4};
    centres.push_back(std::move(e));
  }
  j[map_key::centres] = std::move(centres);
  nlohmann::ordered_json bonds = nlohmann::ordered_json::array();
  for (const pi_bond& e : b.bonds) {
    nlohmann::ordered_json x;
    x[map_key::pair] = {e.i + 1, e.j + 1};
    x[map_key::k] = e.k;
    bonds.push_back(std::move(x));
  }
  j[map_key::bonds] = std::move(bonds);
  j[map_key::charge] = b.charge;
  j[map_key::electrons] = b.electrons;
  // Replace invalid UTF-8 in names rather than fail on them.
  out += j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  out += '\n';
}

}  // namespace orbset::deck
