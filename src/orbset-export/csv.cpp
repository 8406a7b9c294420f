/*
 * Builds three CSV tables in memory, for orbitals, centres and bonds, and writes them to a
 * directory at the end. Each added block appends its rows to all three, keyed by the block number
 * in the first column, so the tables can be joined on it. Unknown or non-finite values become
 * empty fields, never missing columns.
 */
#include "csv.hpp"

#include <algorithm>
#include <cmath>

#include "json.hpp"
#include "output.hpp"

namespace orbset::exporter {

// A field with a comma, quote or line break is wrapped in quotes and its inner quotes are doubled:
// a"b becomes "a""b". Other text passes unchanged.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

namespace {

// A number in a table: as in the JSON records, a value that is not finite
// (which the JSON gives as null) is absent, an empty field.
std::string number(float x) { return std::isfinite(x) ? shortest(x) : std::string(); }

}  // namespace

// The orbital number counts from 1, as in derived. Labels that fall on the same orbital are joined
// by a slash, such as HOMO/SOMO, and an orbital with none gives an empty string.
std::string orbital_label(const derived& d, int orbital) {
  std::string out;
  auto add = [&](const char* l) {
    if (!out.empty()) out += '/';
    out += l;
  };
  if (d.homo && *d.homo == orbital) add("HOMO");
  if (d.lumo && *d.lumo == orbital) add("LUMO");
  if (std::find(d.somo.begin(), d.somo.end(), orbital) != d.somo.end()) add("SOMO");
  return out;
}

// A value that may be unknown: empty when it is.
static std::string known(const std::optional<float>& v) { return v ? number(*v) : std::string(); }

// The column order here must match the order in which add appends the fields.
csv_tables::csv_tables()
    : orbitals_("block,title,orbital,energy,occupation,occupation_averaged,label\n"),
      centres_("block,centre,element,population,charge,free_valence,population_averaged,"
               "charge_averaged,free_valence_averaged\n"),
      bonds_("block,i,j,bond_order,bond_order_averaged\n") {}

void csv_tables::add(int block, const block_input& in, const block_result& r, const derived& d,
                     const map_record* map) {
  const std::string b = std::to_string(block);
  const std::string title = csv_field(trimmed_title(in.title));
  for (int k = 0; k < r.n; ++k)
    orbitals_ += b + "," + title + "," + std::to_string(k + 1) + "," + number(r.energies[k]) +
                 "," + std::to_string(r.occupation[k]) + "," +
                 number(static_cast<float>(d.occupation_spread[static_cast<std::size_t>(k)])) + "," +
                 orbital_label(d, k + 1) + "\n";
  // The averaged columns are filled only for a block with a partly filled
  // degenerate level; elsewhere they would repeat the plain ones.
  const bool averaged = d.open_shell_degenerate;
  for (int i = 0; i < r.n; ++i) {
    std::string element;
    // Without a map, or with one shorter than the block, the element stays empty but its comma is
    // still written.
    if (map && static_cast<std::size_t>(i) < map->centres.size())
      element = map->centres[static_cast<std::size_t>(i)].element;
    const auto u = static_cast<std::size_t>(i);
    std::string row = b;
    row += ',';
    row += std::to_string(i + 1);
    row += ',';
    row += csv_field(element);
    row += ',';
    // The diagonal of the bond-order matrix holds the populations.
    row += number(r.bond_orders[i][i]);
    row += ',';
    row += known(d.charges[u]);
    row += ',';
    row += number(d.free_valence[u]);
    row += ',';
    // Only the value is conditional; the separators stay outside the test so that each row keeps
    // its nine fields.
    if (averaged) row += number(d.populations_averaged[u]);
    row += ',';
    if (averaged) row += known(d.charges_averaged[u]);
    row += ',';
    if (averaged) row += number(d.free_valence_averaged[u]);
    row += '\n';
    centres_ += row;
  }
  for (int i = 0; i < r.n; ++i)
    for (int j = i + 1; j < r.n; ++j)
      if (bonded(in, i, j)) {
        std::string row = b;
        row += ',';
        row += std::to_string(i + 1);
        row += ',';
        row += std::to_string(j + 1);
        row += ',';
        // With j > i each bond is listed once, and its order is read from the lower triangle.
        row += number(r.bond_orders[j][i]);
        row += ',';
        if (averaged) row += number(d.bond_orders_averaged[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
        row += '\n';
        bonds_ += row;
      }
}

void csv_tables::write(const std::string& dir) const {
  // All three files are opened and written before the first commit, so an exception from any of
  // those steps leaves before anything is committed.
  export_file o(dir + "/orbitals.csv"), c(dir + "/centres.csv"), b(dir + "/bonds.csv");
  o.write(orbitals_);
  c.write(centres_);
  b.write(bonds_);
  o.commit();
  c.commit();
  b.commit();
}

}  // namespace orbset::exporter
