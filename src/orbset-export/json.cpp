/*
 * Builds one block's result as an ordered JSON value and renders that value as a single line of
 * text. A record starts with its keys set to null, and the builders then overwrite what is known,
 * so key order stays put and whatever a block lacks remains null. Large matrices enter as text
 * already rendered, held as the value's binary type, which the writer copies through untouched.
 * The writer walks the value recursively into one string, and when given a sink it hands large
 * matrix texts over directly. No state is kept between calls.
 */
#include "json.hpp"

#include "rows.hpp"

#include <charconv>
#include <cstring>
#include <cmath>
#include <algorithm>
#include <iterator>

namespace orbset::exporter {

namespace {

// The keys of every record, in the order written.
const char* const record_keys[] = {
    "block", "title", "order", "electrons", "solver", "end", "reason", "flags",
    "energies", "occupations", "occupations_averaged", "total_energy", "coefficients", "bond_orders",
    "populations", "electron_sum", "homo", "lumo", "somo", "gap",
    "degenerate", "open_shell_degenerate", "charges", "charges_note", "free_valence",
    "populations_averaged", "charges_averaged", "free_valence_averaged", "bond_orders_averaged",
    "centres", "source",
};

record real(float x) { return record(static_cast<double>(x)); }

// Both branches name record explicitly, because the conditional operator needs one common type for
// the value and the null.
template <class T>
record optional_value(const std::optional<T>& v) {
  return v ? record(*v) : record(nullptr);
}

// Fills the array's underlying vector in place, so the n values need only one allocation; n must
// not be negative.
record reals(const float* x, int n) {
  record a = record::array();
  auto& v = a.get_ref<record::array_t&>();
  v.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v.emplace_back(static_cast<double>(x[i]));
  return a;
}

record reals(const std::vector<float>& x) { return reals(x.data(), static_cast<int>(x.size())); }

record reals(const std::vector<std::optional<float>>& x) {
  record a = record::array();
  for (const auto& v : x) a.push_back(v ? real(*v) : record(nullptr));
  return a;
}

// Assigning to a key that already exists keeps its position, so the order of later assignments
// does not affect the output. A key absent from record_keys is appended at the end.
record empty_record(int block) {
  record r = record::object();
  for (const char* key : record_keys) r[key] = nullptr;
  r["block"] = block;
  return r;
}

record source_of(const map_record& m) {
  record s = record::object();
  s["file"] = optional_value(m.file);
  s["line"] = optional_value(m.line);
  s["name"] = optional_value(m.name);
  s["smiles"] = optional_value(m.smiles);
  return s;
}

// The references run parallel to the centres. The counter is raised before use, so centre 1 reads
// references[0].
record centres_of(const map_record& m) {
  record a = record::array();
  const auto references = m.references();
  int i = 0;
  for (const auto& c : m.centres) {
    record o = record::object();
    o["centre"] = ++i;
    o["atom"] = optional_value(c.atom);
    o["element"] = c.element;
    o["type"] = c.type;
    // A centre whose electrons the map does not give is shown as bringing one, whereas an unknown
    // reference stays null.
    o["electrons"] = c.electrons.value_or(1);
    o["reference"] = optional_value(references[static_cast<std::size_t>(i - 1)]);
    a.push_back(o);
  }
  return a;
}

// A key as the library writes it, without a string value made and dumped
// for it: the record's own keys are plain ASCII words, which need no
// escaping; any other key goes through the library.
void append_key(std::string& out, const std::string& key) {
  const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (!plain) {
    out += record(key).dump(-1, ' ', false, record::error_handler_t::replace);
    return;
  }
  out += '"';
  out += key;
  out += '"';
}

// An integer in decimal, as the library writes it.
template <class Integer>
void append_integer(std::string& out, Integer x) {
  // The longest 64-bit texts, such as -9223372036854775808, have 20 characters, so the conversion
  // cannot run out of room.
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

// Writes into out; with put, a large raw value goes to put straight,
// after what out holds so far, instead of being copied into out.
void write(std::string& out, const record& v, const line_sink* put) {
  switch (v.type()) {
    case record::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        append_key(out, it.key());
        out += ':';
        write(out, it.value(), put);
      }
      out += '}';
      break;
    }
    case record::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        write(out, e, put);
      }
      out += ']';
      break;
    }
    case record::value_t::number_float: {
      char buf[16];
      out.append(buf, append_real(buf, v.get<double>()));
      break;
    }
    case record::value_t::binary: {
      const auto& text = v.get_binary();
      const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
      // What out holds precedes this value in the line, so it must reach the sink first. Shorter
      // values are appended to out, which avoids a sink call for each.
      if (put && view.size() >= 4096) {
        (*put)(out);
        // Without this the text already handed over would be sent again with the next piece.
        out.clear();
        (*put)(view);
      } else {
        out.append(view);
      }
      break;
    }
    case record::value_t::number_integer:
      append_integer(out, v.get<std::int64_t>());
      break;
    case record::value_t::number_unsigned:
      append_integer(out, v.get<std::uint64_t>());
      break;
    case record::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case record::value_t::null:
      out += "null";
      break;
    default:
      // Strings: escaped by the library, bytes that are not UTF-8 replaced.
      out += v.dump(-1, ' ', false, record::error_handler_t::replace);
  }
}

}  // namespace

// A value outside the three enumerators falls through to "error", the word error_record also uses.
const char* end_name(block_end e) {
  switch (e) {
    case block_end::normal: return "normal";
    case block_end::refused: return "refused";
    case block_end::trap: return "trap";
  }
  return "error";
}

// No flags gives an empty array, not null. Names follow the table's order, so overflow and invalid
// together give ["invalid","overflow"].
record flag_names(unsigned flags) {
  record a = record::array();
  static const std::pair<unsigned, const char*> names[] = {
      {flag_invalid, "invalid"},     {flag_denormal, "denormal"}, {flag_divzero, "divzero"},
      {flag_overflow, "overflow"},   {flag_underflow, "underflow"},
  };
  for (const auto& [bit, name] : names)
    if (flags & bit) a.push_back(name);
  return a;
}

char* append_shortest(char* out, float x) {
  // "-0" is the shortest text of negative zero, but JSON readers (Python's,
  // nlohmann's) take it for the integer 0 and drop the sign that the report
  // shows as -0.0000; "-0.0" keeps it.
  if (x == 0 && std::signbit(x)) {
    std::memcpy(out, "-0.0", 4);
    return out + 4;
  }
  // The longest shortest text of a float, "-1.17549435e-38", has 15
  // characters.
  auto [end, ec] = std::to_chars(out, out + 16, x);
  (void)ec;
  // The text is not null-terminated; callers need the returned end. A whole number has no decimal
  // point: 2.0f becomes "2".
  return end;
}

char* append_real(char* out, double x) {
  // Narrowing comes first because the shortest text of the double would show the widening: 0.1f
  // held as a double would print as 0.10000000149011612 instead of 0.1.
  if (std::isfinite(x)) return append_shortest(out, static_cast<float>(x));
  std::memcpy(out, "null", 4);
  return out + 4;
}

void append_shortest(std::string& out, float x) {
  char buf[16];
  out.append(buf, append_shortest(buf, x));
}

// The binary type serves as the marker write() looks for. The text is not checked, so it must
// already be valid JSON.
record raw_json(raw_bytes text) { return record::binary(std::move(text)); }

std::string shortest(float x) {
  std::string s;
  append_shortest(s, x);
  return s;
}

// Leading blanks are kept, and a title of nothing but blanks becomes an empty string.
std::string trimmed_title(const std::string& title) {
  const auto last = title.find_last_not_of(" \r");
  return last == std::string::npos ? std::string() : title.substr(0, last + 1);
}

// Fills the record in stages and returns early: a block that did not end normally stops after its
// flags and map data, and one without d stops before the derived values. Keys not reached stay
// null.
record block_record(int block, const block_input& in, const block_result& r, const derived* d,
                    const map_record* map) {
  record o = empty_record(block);
  o["title"] = trimmed_title(in.title);
  o["order"] = in.n;
  o["electrons"] = in.ne;
  o["solver"] = "exact";
  o["end"] = end_name(r.end);
  if (r.end != block_end::normal) o["reason"] = r.reason;
  o["flags"] = flag_names(r.flags);
  // Done before the early return, so a refused or trapped block still tells where it came from.
  if (map) {
    o["centres"] = centres_of(*map);
    o["source"] = source_of(*map);
  }
  if (r.end != block_end::normal) return o;

  const int n = r.n;
  o["energies"] = reals(r.energies, n);
  record occ = record::array();
  for (int k = 0; k < n; ++k) occ.push_back(r.occupation[k]);
  o["occupations"] = occ;
  o["total_energy"] = real(r.total_energy);
  // The two matrices as their text, the same bytes as arrays of values
  // would give, without n × n values made and freed for each record.
  const auto un = static_cast<std::size_t>(n);
  o["coefficients"] = matrix_rows(
      un, un, [&](std::size_t k, double* row) { std::copy(r.coefficients[k], r.coefficients[k] + n, row); }, 1);
  o["bond_orders"] = matrix_rows(
      un, un, [&](std::size_t k, double* row) { std::copy(r.bond_orders[k], r.bond_orders[k] + n, row); }, 1);
  record pop = record::array();
  // The diagonal of the bond-order matrix holds each centre's population.
  for (int i = 0; i < n; ++i) pop.push_back(real(r.bond_orders[i][i]));
  o["populations"] = pop;
  o["electron_sum"] = real(r.electron_sum);
  if (!d) return o;

  o["occupations_averaged"] = d->occupation_spread;
  o["homo"] = optional_value(d->homo);
  o["lumo"] = optional_value(d->lumo);
  o["somo"] = d->somo;
  o["gap"] = d->gap ? real(*d->gap) : record(nullptr);
  o["degenerate"] = d->degenerate;
  o["open_shell_degenerate"] = d->open_shell_degenerate;
  o["charges"] = reals(d->charges);
  // The note appears only when at least one charge is unknown; otherwise its key stays null.
  if (std::find(d->charges.begin(), d->charges.end(), std::nullopt) != d->charges.end())
    o["charges_note"] = charges_unknown;
  o["free_valence"] = reals(d->free_valence);
  // The averaged vectors are filled only for a partly filled degenerate level, so the other blocks
  // keep null here instead of empty arrays.
  if (d->open_shell_degenerate) {
    o["populations_averaged"] = reals(d->populations_averaged);
    o["charges_averaged"] = reals(d->charges_averaged);
    o["free_valence_averaged"] = reals(d->free_valence_averaged);
    record a = record::array();
    for (const auto& row : d->bond_orders_averaged) a.push_back(reals(row));
    o["bond_orders_averaged"] = a;
  }
  return o;
}

record blank_record(int block) { return empty_record(block); }

record centres_record(const map_record& m) { return centres_of(m); }

// "where" and "line" are not among the common keys, so they follow "source" at the end of the
// record.
record error_record(int block, const std::string& where, const std::string& why, int line) {
  record o = empty_record(block);
  o["end"] = "error";
  o["reason"] = why;
  o["where"] = where;
  o["line"] = line;
  return o;
}

// With no sink, matrix text of every size is copied into the returned string.
std::string dump_line(const record& r) {
  std::string out;
  write(out, r, nullptr);
  return out;
}

// The sink may be called several times, and the pieces joined in order form the line. It must use
// each view before returning, since the buffer behind it is cleared and refilled. The last call
// carries the remaining text and the newline.
void write_line(const record& r, const line_sink& put) {
  std::string out;
  write(out, r, &put);
  out += '\n';
  put(out);
}

}  // namespace orbset::exporter
