/*
 * Reads a map, one JSON object per line, and pairs its records with the blocks of a deck. Each
 * line is parsed into a record by lookups that accept several spellings of a key and treat a value
 * of the wrong kind as absent or convert it to text. The reader hands out records block by block,
 * holding back those that come early, and once the blocks are done the rest of the map is still
 * checked for syntax. A separate comparison tells whether a record fits the block it is paired
 * with.
 */
#include "map.hpp"

#include <fstream>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "companion/counted.hpp"
#include "companion/map_keys.hpp"
#include "companion/matrix_digest.hpp"

namespace orbset::exporter {

using nlohmann::json;

// One centre lacking x or y makes the whole record count as having no coordinates, as does an
// empty list of centres.
bool map_record::has_coordinates() const {
  if (centres.empty()) return false;
  for (const auto& c : centres)
    if (!c.x || !c.y) return false;
  return true;
}

// Gives one entry per centre, in order. A stated reference wins; without one the electrons are
// corrected by the formal charge, and without electrons only carbon has a known reference, 1.
std::vector<std::optional<int>> map_record::references() const {
  std::vector<std::optional<int>> out;
  for (const auto& c : centres) {
    if (c.reference) {
      out.push_back(c.reference);
      continue;
    }
    if (!c.electrons) {
      out.push_back(c.element == "C" ? std::optional<int>(1) : std::nullopt);
      continue;
    }
    // The sign is the last character of the type. A type ending in "+" with 0 electrons gives 0 +
    // 1 = 1, and one ending in "-" with 2 electrons gives 2 - 1 = 1.
    int formal = 0;
    if (!c.type.empty() && c.type.back() == '+') formal = 1;
    if (!c.type.empty() && c.type.back() == '-') formal = -1;
    out.push_back(*c.electrons + formal);
  }
  return out;
}

namespace {

// The first of the keys present in o with a value that is not null.
const json* pick(const json& o, std::initializer_list<const char*> keys) {
  // The keys are tried in the order given, and a null under one lets the next be tried. The
  // pointer returned points into o, so it must not outlive it.
  if (!o.is_object()) return nullptr;
  for (const char* k : keys) {
    auto it = o.find(k);
    if (it != o.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

// A value that is not a string is kept as its JSON text, so the number 12 becomes "12".
std::optional<std::string> text(const json& o, std::initializer_list<const char*> keys) {
  const json* v = pick(o, keys);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

// A number written as a string is not converted; it counts as absent.
std::optional<double> number(const json& o, std::initializer_list<const char*> keys) {
  const json* v = pick(o, keys);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// A number as an int, truncated toward zero; nothing for one outside int's
// range, whose conversion would be undefined.
std::optional<int> as_int(const json& v) {
  if (!v.is_number()) return std::nullopt;
  const double x = v.get<double>();
  // Both bounds are exact in double and lie one outside int's range, so 2147483647.5 is still
  // accepted and truncates to 2147483647. The negated test also turns away a NaN, which fails each
  // comparison.
  constexpr double below = static_cast<double>(std::numeric_limits<int>::min()) - 1;
  constexpr double above = static_cast<double>(std::numeric_limits<int>::max()) + 1;
  if (!(x > below && x < above)) return std::nullopt;
  return static_cast<int>(x);
}

std::optional<int> integer(const json& o, std::initializer_list<const char*> keys) {
  const json* v = pick(o, keys);
  return v ? as_int(*v) : std::nullopt;
}

map_centre read_centre(const json& c) {
  map_centre m;
  m.atom = integer(c, {map_key::atom, "atom_index", "index", "idx"});
  m.element = text(c, {map_key::element, "symbol"}).value_or("");
  m.type = text(c, {map_key::type, "atom_type"}).value_or("");
  m.electrons = integer(c, {map_key::electrons, "pi_electrons", "n_pi", "npi"});
  m.reference = integer(c, {map_key::reference});
  m.h = number(c, {map_key::h, "coulomb"});
  m.x = number(c, {"x"});
  m.y = number(c, {"y"});
  // If either coordinate is missing, a usable pair replaces both, so that x and y never come from
  // different places.
  if (!m.x || !m.y) {
    const json* xy = pick(c, {map_key::xy, "coords", "position", "pos"});
    if (xy && xy->is_array() && xy->size() >= 2 && (*xy)[0].is_number() && (*xy)[1].is_number()) {
      m.x = (*xy)[0].get<double>();
      m.y = (*xy)[1].get<double>();
    }
  }
  return m;
}

map_record read_record(const json& o) {
  map_record r;
  r.block = integer(o, {map_key::block});
  r.title = text(o, {map_key::title});
  r.order = integer(o, {map_key::order, "n"});
  r.digest = text(o, {map_key::digest});
  // The source fields may stand at the top level or in a "source" object.
  const json* src = pick(o, {"source"});
  // Without a "source" object s is the record itself, and its title can then serve as the name.
  // With one, only a title inside that object can.
  const json& s = src && src->is_object() ? *src : o;
  r.file = text(s, {map_key::file, "path"});
  r.line = integer(s, {map_key::line});
  r.name = text(s, {map_key::name, map_key::title});
  r.smiles = text(s, {map_key::smiles, "SMILES"});
  // The top level fills only what the source object left open.
  if (src && src->is_object()) {
    if (!r.file) r.file = text(o, {map_key::file, "path"});
    if (!r.line) r.line = integer(o, {map_key::line});
    if (!r.name) r.name = text(o, {map_key::name});
    if (!r.smiles) r.smiles = text(o, {map_key::smiles, "SMILES"});
  }
  if (const json* cs = pick(o, {map_key::centres, "centers", "atoms"}); cs && cs->is_array())
    for (const auto& c : *cs) r.centres.push_back(read_centre(c));
  if (const json* bs = pick(o, {map_key::bonds}); bs && bs->is_array()) {
    // A bond may be an array [i, j] or [i, j, k], an object holding a pair, or an object naming
    // each end. An end that cannot be read as an int becomes 0, and the bond is kept all the same.
    for (const auto& b : *bs) {
      map_bond mb;
      if (b.is_array() && b.size() >= 2 && b[0].is_number() && b[1].is_number()) {
        mb.i = as_int(b[0]).value_or(0);
        mb.j = as_int(b[1]).value_or(0);
        if (b.size() >= 3 && b[2].is_number()) mb.k = b[2].get<double>();
      } else {
        const json* pair = pick(b, {map_key::pair});
        if (pair && pair->is_array() && pair->size() >= 2 && (*pair)[0].is_number() &&
            (*pair)[1].is_number()) {
          mb.i = as_int((*pair)[0]).value_or(0);
          mb.j = as_int((*pair)[1]).value_or(0);
        } else {
          mb.i = integer(b, {"i", "a", "from"}).value_or(0);
          mb.j = integer(b, {"j", "b", "to"}).value_or(0);
        }
        mb.k = number(b, {map_key::k});
      }
      r.bonds.push_back(mb);
    }
  }
  r.charge = integer(o, {map_key::charge, "net_charge"});
  r.electrons = integer(o, {map_key::electrons, "pi_electrons", "ne"});
  return r;
}

// The record on one line of the map; nothing for a blank line.
std::optional<map_record> parse_line(const std::string& line, const std::string& name, int number) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return std::nullopt;
  // Parsing without exceptions yields a discarded value on bad syntax, so that the error raised
  // below can name the map and the line.
  json o = json::parse(line, nullptr, false);
  if (o.is_discarded() || !o.is_object())
    throw map_error(name + ":" + std::to_string(number) + ": error: not a JSON object on one line");
  map_record r = read_record(o);
  r.map_line = number;
  return r;
}

// A title with its trailing blanks cut: the card pads it to its width.
std::string_view trimmed(std::string_view t) {
  // The result is a view into the caller's text and is valid only as long as that text.
  const std::size_t end = t.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : t.substr(0, end + 1);
}

}  // namespace

std::vector<map_record> parse_map(const std::string& text_in, const std::string& name) {
  std::vector<map_record> out;
  std::istringstream lines(text_in);
  std::string line;
  int number = 0;
  // Blank lines advance the number too, so errors and map_line give the true line of the text.
  while (std::getline(lines, line))
    if (auto r = parse_line(line, name, ++number)) out.push_back(std::move(*r));
  return out;
}

// Blocks must be asked for in increasing order, since earlier records are dropped. If the map
// lists block 2 before block 1, the call for 1 stores record 2 in ahead_ and the call for 2 takes
// it from there without reading. The pointer returned refers to current_, which a later call may
// overwrite.
const map_record* map_reader::record_for(int block) {
  // Records for blocks already passed are of no more use.
  while (!ahead_.empty() && ahead_.begin()->first < block) ahead_.erase(ahead_.begin());
  if (auto it = ahead_.find(block); it != ahead_.end()) {
    current_ = std::move(it->second);
    ahead_.erase(it);
    return &current_;
  }
  std::string line;
  while (std::getline(in_, line)) {
    auto r = parse_line(line, name_, ++line_);
    if (!r) continue;
    ++position_;
    // A record that names no block belongs to its position among the records, blank lines not
    // counted: the third one goes to block 3.
    const int key = r->block.value_or(position_);
    if (key == block) {
      current_ = std::move(*r);
      return &current_;
    }
    if (key > block) ahead_.emplace(key, std::move(*r));  // the first for a block stands
  }
  // Reaching the end of the map is no error and means that this block has no record; only a failed
  // read throws.
  if (in_.bad()) throw map_error(name_ + ": error: cannot read the map");
  return nullptr;
}

// The records are discarded, but a malformed line after the last block's record still throws.
void map_reader::finish() {
  std::string line;
  while (std::getline(in_, line)) parse_line(line, name_, ++line_);
  if (in_.bad()) throw map_error(name_ + ": error: cannot read the map");
}

// Returns the first difference found, or an empty string when the record fits. A field the map
// does not give is not compared, and the digest comes last, so it is computed only when the
// simpler checks have passed.
std::string mismatch(const map_record& m, const block_input& in) {
  // A title written with replacement characters for bytes that were not
  // UTF-8 cannot be compared with the card's bytes.
  if (m.title && m.title->find("\xEF\xBF\xBD") == std::string::npos) {
    // The card holds at most title_width characters, so a longer title is compared by its
    // beginning, with trailing blanks ignored on both sides.
    const std::string_view card = trimmed(std::string_view(*m.title).substr(0, title_width));
    if (card != trimmed(in.title))
      return "its title \"" + std::string(card) + "\" is not the block's \"" + std::string(trimmed(in.title)) +
             "\"";
  }
  if (m.order && *m.order != in.n)
    return "it gives order " + std::to_string(*m.order) + " for a block of order " + std::to_string(in.n);
  if (!m.centres.empty() && m.centres.size() != static_cast<std::size_t>(in.n))
    return "it gives " + companion::counted(static_cast<long long>(m.centres.size()), "centre") +
           " for a block of order " + std::to_string(in.n);
  if (m.electrons && *m.electrons != in.ne)
    return "it gives " + companion::counted(*m.electrons, "electron") + " for a block of " + std::to_string(in.ne);
  // Catches a block that agrees in title, order and electrons but has other matrix elements.
  if (m.digest && *m.digest != companion::matrix_digest(in))
    return "its matrix digest " + *m.digest + " is not the block's " + companion::matrix_digest(in) +
           ": the block's matrix is another";
  return {};
}

}  // namespace orbset::exporter
