/*
 * Gathers a solved system into one picture, by one overload for the exact solver's fixed arrays
 * and another for the general solver's flat vectors. Both change the derivation's 1-based orbital
 * numbers to 0-based ones. The order of steps matters: n must be set before the centres are made,
 * the centres before their charges, and the levels, HOMO and LUMO before the frontier orbitals are
 * chosen.
 */
#include "picture.hpp"

#include <algorithm>

#include "json.hpp"

namespace orbset::exporter {

namespace {

// Every centre first becomes a carbon bringing one electron, so p has n centres even without a
// map. A map with another number of centres gives its name and SMILES only, since its centres
// could not be matched by index.
void name_from_map(picture& p, const map_record* map) {
  const std::size_t n = static_cast<std::size_t>(p.n);
  p.centres.assign(n, picture_centre{"C", 1, std::nullopt, std::nullopt, std::nullopt});
  if (!map) return;
  p.name = map->name;
  p.smiles = map->smiles;
  if (map->centres.size() != n) return;
  for (std::size_t i = 0; i < n; ++i) {
    const map_centre& m = map->centres[i];
    picture_centre& c = p.centres[i];
    if (!m.element.empty()) c.element = m.element;
    c.electrons = m.electrons.value_or(1);
    c.x = m.x;
    c.y = m.y;
  }
}

// The orbitals of the levels holding the HOMO and the LUMO, at most `most`
// of each level.
std::vector<int> frontier_orbitals(const picture& p) {
  std::vector<int> out;
  // Levels {0}, {1,2}, {3,4}, {5} with HOMO 2 and LUMO 3 give 1, 2, 3, 4.
  for (const std::optional<int>& f : {p.homo, p.lumo}) {
    if (!f) continue;
    for (const auto& level : p.levels)
      if (std::find(level.begin(), level.end(), *f) != level.end())
        for (std::size_t i = 0; i < level.size() && i < static_cast<std::size_t>(most_lobes_per_level); ++i)
          out.push_back(level[i]);
  }
  return out;
}

std::optional<int> zero_based(const std::optional<int>& k) {
  return k ? std::optional<int>(*k - 1) : std::nullopt;
}

}  // namespace

bool picture::placed() const {
  // all_of is true for an empty range, so a picture without centres is ruled out first.
  return !centres.empty() &&
         std::all_of(centres.begin(), centres.end(), [](const picture_centre& c) { return c.x && c.y; });
}

const picture::orbital* picture::coefficients(int k) const {
  // Null means that k's lobes are not drawn. The pointer reaches into drawn and is lost when that
  // vector changes.
  for (const orbital& o : drawn)
    if (o.k == k) return &o;
  return nullptr;
}

picture picture_of(int block, const block_input& in, const block_result& r, const derived& d,
                   const map_record* map) {
  picture p;
  p.block = block;
  p.title = trimmed_title(in.title);
  p.n = r.n;
  p.ne = r.ne;
  for (int k = 0; k < r.n; ++k) {
    p.energies.push_back(r.energies[k]);
    p.occupation.push_back(r.occupation[k]);
  }
  for (const auto& level : d.levels) {
    std::vector<int>& l = p.levels.emplace_back();
    for (int k : level) l.push_back(k - 1);
  }
  p.homo = zero_based(d.homo);
  p.lumo = zero_based(d.lumo);
  for (int k : d.somo) p.somo.push_back(k - 1);
  if (d.gap) p.gap = *d.gap;
  p.total_energy = r.total_energy;
  p.open_shell_degenerate = d.open_shell_degenerate;
  p.averaged = d.open_shell_degenerate;
  name_from_map(p, map);
  for (int i = 0; i < r.n; ++i) {
    // When a degenerate level is partly filled, one filling's charges depend on which of its equal
    // orbitals took the electrons; the averaged ones do not.
    const auto& q = p.averaged ? d.charges_averaged[static_cast<std::size_t>(i)] : d.charges[static_cast<std::size_t>(i)];
    if (q) p.centres[static_cast<std::size_t>(i)].charge = *q;
  }
  for (int i = 0; i < r.n; ++i)
    for (int j = i + 1; j < r.n; ++j)
      if (bonded(in, j, i))
        p.bonds.push_back({i, j, p.averaged ? d.bond_orders_averaged[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]
                                            : r.bond_orders[i][j]});
  for (int k : frontier_orbitals(p))
    p.drawn.push_back({k, std::vector<double>(r.coefficients[k], r.coefficients[k] + r.n)});
  return p;
}

picture picture_of(int block, const std::string& title, const general_result& r, const derived_general& d,
                   const map_record& map) {
  picture p;
  p.block = block;
  p.title = trimmed_title(title);
  p.n = r.n;
  p.ne = r.ne;
  p.energies = r.energies;
  p.occupation = r.occupation;
  // Levels as the derivation grouped them: each degenerate group one level.
  std::size_t next_group = 0;
  for (int k = 0; k < r.n;) {
    // The groups must come in increasing order, as only the next one is compared. With n = 6 and
    // groups {2,3} and {4,5}, k goes 0, 1, 3, 5 and the levels are {0}, {1,2}, {3,4}, {5}.
    if (next_group < d.degenerate.size() && d.degenerate[next_group].front() == k + 1) {
      std::vector<int>& l = p.levels.emplace_back();
      for (int m : d.degenerate[next_group]) l.push_back(m - 1);
      k += static_cast<int>(d.degenerate[next_group].size());
      ++next_group;
    } else {
      p.levels.push_back({k++});
    }
  }
  p.homo = zero_based(d.homo);
  p.lumo = zero_based(d.lumo);
  for (int k : d.somo) p.somo.push_back(k - 1);
  p.gap = d.gap;
  p.total_energy = r.total_energy;
  p.open_shell_degenerate = d.open_shell_degenerate;
  name_from_map(p, &map);
  for (std::size_t i = 0; i < p.centres.size() && i < d.charges.size(); ++i) p.centres[i].charge = d.charges[i];
  for (const auto& b : r.bonds) p.bonds.push_back({b.i, b.j, b.order});
  for (int k : frontier_orbitals(p)) {
    // Orbital k is row k of a flat array, n values long. The cast comes before the product so that
    // k * n is not computed in int.
    const auto first = r.coefficients.begin() + static_cast<std::ptrdiff_t>(k) * r.n;
    p.drawn.push_back({k, std::vector<double>(first, first + r.n)});
  }
  return p;
}

}  // namespace orbset::exporter
