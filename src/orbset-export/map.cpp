#include "map.hpp"

#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

namespace orbset::exporter {

using nlohmann::json;

bool map_record::has_coordinates() const {
  if (centres.empty()) return false;
  for (const auto& c : centres)
    if (!c.x || !c.y) return false;
  return true;
}

std::vector<int> map_record::brought() const {
  std::vector<int> out;
  for (const auto& c : centres) out.push_back(c.electrons.value_or(1));
  return out;
}

namespace {

// The first of the keys present in o with a value that is not null.
const json* pick(const json& o, std::initializer_list<const char*> keys) {
  if (!o.is_object()) return nullptr;
  for (const char* k : keys) {
    auto it = o.find(k);
    if (it != o.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

std::optional<std::string> text(const json& o, std::initializer_list<const char*> keys) {
  const json* v = pick(o, keys);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

std::optional<double> number(const json& o, std::initializer_list<const char*> keys) {
  const json* v = pick(o, keys);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<int> integer(const json& o, std::initializer_list<const char*> keys) {
  const json* v = pick(o, keys);
  if (!v || !v->is_number()) return std::nullopt;
  return static_cast<int>(v->get<double>());
}

map_centre read_centre(const json& c) {
  map_centre m;
  m.atom = integer(c, {"atom", "atom_index", "index", "idx"});
  m.element = text(c, {"element", "symbol"}).value_or("");
  m.type = text(c, {"type", "atom_type"}).value_or("");
  m.electrons = integer(c, {"electrons", "pi_electrons", "n_pi", "npi"});
  m.h = number(c, {"h", "coulomb"});
  m.x = number(c, {"x"});
  m.y = number(c, {"y"});
  if (!m.x || !m.y) {
    const json* xy = pick(c, {"xy", "coords", "position", "pos"});
    if (xy && xy->is_array() && xy->size() >= 2 && (*xy)[0].is_number() && (*xy)[1].is_number()) {
      m.x = (*xy)[0].get<double>();
      m.y = (*xy)[1].get<double>();
    }
  }
  return m;
}

map_record read_record(const json& o) {
  map_record r;
  r.block = integer(o, {"block"});
  // The source fields may stand at the top level or in a "source" object.
  const json* src = pick(o, {"source"});
  const json& s = src && src->is_object() ? *src : o;
  r.file = text(s, {"file", "path"});
  r.line = integer(s, {"line"});
  r.name = text(s, {"name", "title"});
  r.smiles = text(s, {"smiles", "SMILES"});
  if (src && src->is_object()) {
    if (!r.file) r.file = text(o, {"file", "path"});
    if (!r.line) r.line = integer(o, {"line"});
    if (!r.name) r.name = text(o, {"name"});
    if (!r.smiles) r.smiles = text(o, {"smiles", "SMILES"});
  }
  if (const json* cs = pick(o, {"centres", "centers", "atoms"}); cs && cs->is_array())
    for (const auto& c : *cs) r.centres.push_back(read_centre(c));
  if (const json* bs = pick(o, {"bonds"}); bs && bs->is_array()) {
    for (const auto& b : *bs) {
      map_bond mb;
      if (b.is_array() && b.size() >= 2 && b[0].is_number() && b[1].is_number()) {
        mb.i = b[0].get<int>();
        mb.j = b[1].get<int>();
        if (b.size() >= 3 && b[2].is_number()) mb.k = b[2].get<double>();
      } else {
        const json* pair = pick(b, {"pair"});
        if (pair && pair->is_array() && pair->size() >= 2 && (*pair)[0].is_number() &&
            (*pair)[1].is_number()) {
          mb.i = (*pair)[0].get<int>();
          mb.j = (*pair)[1].get<int>();
        } else {
          mb.i = integer(b, {"i", "a", "from"}).value_or(0);
          mb.j = integer(b, {"j", "b", "to"}).value_or(0);
        }
        mb.k = number(b, {"k"});
      }
      r.bonds.push_back(mb);
    }
  }
  r.charge = integer(o, {"charge", "net_charge"});
  r.electrons = integer(o, {"electrons", "pi_electrons", "ne"});
  return r;
}

}  // namespace

std::vector<map_record> parse_map(const std::string& text_in, const std::string& name) {
  std::vector<map_record> out;
  std::istringstream lines(text_in);
  std::string line;
  int number_of_line = 0;
  while (std::getline(lines, line)) {
    ++number_of_line;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    json o = json::parse(line, nullptr, false);
    if (o.is_discarded() || !o.is_object())
      throw map_error(name + ":" + std::to_string(number_of_line) +
                      ": error: not a JSON object on one line");
    out.push_back(read_record(o));
  }
  return out;
}

std::vector<map_record> read_map(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw map_error(path + ": error: cannot open the map for reading");
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) throw map_error(path + ": error: cannot read the map");
  return parse_map(all.str(), path);
}

const map_record* find_record(const std::vector<map_record>& map, int block) {
  for (const auto& r : map)
    if (r.block && *r.block == block) return &r;
  if (block >= 1 && static_cast<std::size_t>(block) <= map.size()) {
    const auto& r = map[static_cast<std::size_t>(block - 1)];
    if (!r.block) return &r;
  }
  return nullptr;
}

}  // namespace orbset::exporter
