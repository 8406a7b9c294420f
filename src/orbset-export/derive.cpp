/*
 * Derives the chemistry of one block in a fixed order: orbitals are grouped into levels, each
 * level's electrons are spread evenly over it, and the frontier orbitals and gap are read from the
 * spread occupations. Charges and free valences then come from the solver's own bond orders. Only
 * a partly filled degenerate level triggers a second set, rebuilt from the coefficients with the
 * spread occupations, so the spreading has to come first.
 */
#include "derive.hpp"

#include <cmath>
#include <cstdlib>

namespace orbset::exporter {

// Reads only the lower triangle, so (i, j) and (j, i) give the same answer whatever the upper one
// holds. The diagonal is a centre's own h, not a coupling, and never counts as a bond.
bool bonded(const block_input& in, int i, int j) {
  if (i == j) return false;
  const float a = i > j ? in.h[i][j] : in.h[j][i];
  return std::fabs(a) > bond_threshold;
}

namespace {

// Groups of consecutive orbitals (1-based) whose energies chain within the
// tolerance; singletons included, so that every orbital belongs to exactly
// one group.
std::vector<std::vector<int>> levels(const block_result& r) {
  // Only neighbours are compared, so the energies must be sorted. Energies 1.00000, 1.00006 and
  // 1.00012 form one group although the outer two differ by more than the tolerance.
  std::vector<std::vector<int>> out;
  for (int k = 0; k < r.n; ++k) {
    if (k > 0 && std::fabs(static_cast<double>(r.energies[k]) - r.energies[k - 1]) <=
                     degenerate_tolerance) {
      out.back().push_back(k + 1);
    } else {
      out.push_back({k + 1});
    }
  }
  return out;
}

}  // namespace

derived derive(const block_input& in, const block_result& r, const std::vector<std::optional<int>>& reference) {
  derived d;
  const int n = r.n;
  d.levels = levels(r);

  d.occupation_spread.assign(static_cast<std::size_t>(n), 0.0);
  for (const auto& g : d.levels) {
    int electrons = 0;
    for (int k : g) electrons += r.occupation[k - 1];
    const double each = static_cast<double>(electrons) / static_cast<double>(g.size());
    for (int k : g) d.occupation_spread[static_cast<std::size_t>(k - 1)] = each;
    if (g.size() > 1) {
      d.degenerate.push_back(g);
      // A pair holding 2 electrons is partly filled; one holding 0 or 4 is not, and rotating its
      // orbitals changes no bond order.
      if (electrons != 0 && electrons != 2 * static_cast<int>(g.size())) d.open_shell_degenerate = true;
    }
  }

  // Walking upward, homo is overwritten up to the last occupied orbital while lumo keeps the first
  // empty one. Spread occupations 2, 1, 1, 0 give HOMO 3, LUMO 4 and SOMOs 2 and 3.
  for (int k = 0; k < n; ++k) {
    const double occ = d.occupation_spread[static_cast<std::size_t>(k)];
    if (occ > 0) d.homo = k + 1;
    if (occ == 0 && !d.lumo) d.lumo = k + 1;
    if (occ > 0 && occ < 2) d.somo.push_back(k + 1);
  }
  if (d.homo && d.lumo) d.gap = r.energies[*d.lumo - 1] - r.energies[*d.homo - 1];

  // An entry inside the vector decides even when it is empty; the h = 0 rule applies only past its
  // end.
  auto reference_of = [&](int i) -> std::optional<int> {
    if (static_cast<std::size_t>(i) < reference.size()) return reference[static_cast<std::size_t>(i)];
    if (in.h[i][i] == 0.0f) return 1;
    return std::nullopt;
  };
  auto charge = [&](int i, float population) -> std::optional<float> {
    const auto e = reference_of(i);
    if (!e) return std::nullopt;
    return static_cast<float>(*e) - population;
  };
  for (int i = 0; i < n; ++i) {
    const float p = r.bond_orders[i][i];
    d.charges.push_back(charge(i, p));
    double sum = 0;
    for (int j = 0; j < n; ++j)
      if (bonded(in, i, j)) sum += r.bond_orders[i][j];
    d.free_valence.push_back(static_cast<float>(std::sqrt(3.0) - sum));
  }

  if (d.open_shell_degenerate) {
    d.bond_orders_averaged.assign(static_cast<std::size_t>(n),
                                  std::vector<float>(static_cast<std::size_t>(n), 0.0f));
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        // The diagonal is kept because it becomes the averaged population.
        if (i != j && !bonded(in, i, j)) continue;
        double p = 0;
        for (int k = 0; k < n; ++k)
          p += d.occupation_spread[static_cast<std::size_t>(k)] *
               (static_cast<double>(r.coefficients[k][i]) * r.coefficients[k][j]);
        // Cleared as the program clears its own bond orders, so that a
        // vanishing value prints as a plain zero.
        if (std::fabs(p) < bond_threshold) p = 0;
        d.bond_orders_averaged[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
            static_cast<float>(p);
      }
      const float pii = d.bond_orders_averaged[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)];
      d.populations_averaged.push_back(pii);
      d.charges_averaged.push_back(charge(i, pii));
    }
    for (int i = 0; i < n; ++i) {
      double sum = 0;
      for (int j = 0; j < n; ++j)
        if (bonded(in, i, j)) sum += d.bond_orders_averaged[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      d.free_valence_averaged.push_back(static_cast<float>(std::sqrt(3.0) - sum));
    }
  }
  return d;
}

}  // namespace orbset::exporter
