/*
 * Applies the steps of the block derivation to a general result in double precision, finding each
 * level and spreading its electrons in a single loop. Bond sums come from the result's bond list
 * instead of a matrix test, and no averaged bond orders are made.
 */
#include "derive_general.hpp"

#include <cmath>

namespace orbset::exporter {

derived_general derive(const general_result& r, const std::vector<std::optional<int>>& reference) {
  derived_general d;
  const auto n = static_cast<std::size_t>(r.n);
  d.occupation_spread.assign(n, 0.0);
  // Each pass handles one level and jumps to its end, so every orbital falls in exactly one level.
  for (std::size_t k = 0; k < n;) {
    // One level: the orbitals whose energies chain within the tolerance,
    // their electrons spread evenly over them.
    std::size_t end = k + 1;
    // The loop below compares energy differences without taking their magnitude, so it relies on
    // increasing energies.
    int electrons = r.occupation[k];
    while (end < n && r.energies[end] - r.energies[end - 1] <= general_degenerate_tolerance) electrons += r.occupation[end++];
    const double each = static_cast<double>(electrons) / static_cast<double>(end - k);
    if (end - k > 1) {
      std::vector<int> group;
      for (std::size_t j = k; j < end; ++j) group.push_back(static_cast<int>(j + 1));
      d.degenerate.push_back(group);
      if (electrons != 0 && electrons != 2 * static_cast<int>(end - k)) d.open_shell_degenerate = true;
    }
    for (std::size_t j = k; j < end; ++j) d.occupation_spread[j] = each;
    k = end;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const double occ = d.occupation_spread[k];
    if (occ > 0) d.homo = static_cast<int>(k + 1);
    if (occ == 0 && !d.lumo) d.lumo = static_cast<int>(k + 1);
    if (occ > 0 && occ < 2) d.somo.push_back(static_cast<int>(k + 1));
  }
  if (d.homo && d.lumo)
    d.gap = r.energies[static_cast<std::size_t>(*d.lumo - 1)] - r.energies[static_cast<std::size_t>(*d.homo - 1)];
  // Each bond counts at both its ends, whose indices start at 0. A centre with bonds of order 0.9
  // and 0.45 sums to 1.35, leaving a free valence of about 0.382.
  std::vector<double> bonded_sum(n, 0.0);
  for (const auto& b : r.bonds) {
    bonded_sum[static_cast<std::size_t>(b.i)] += b.order;
    bonded_sum[static_cast<std::size_t>(b.j)] += b.order;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // No carbon is assumed here: a centre past the end of the vector gets no charge.
    const std::optional<int> e = i < reference.size() ? reference[i] : std::nullopt;
    d.charges.push_back(e ? std::optional<double>(*e - r.populations[i]) : std::nullopt);
    d.free_valence.push_back(std::sqrt(3.0) - bonded_sum[i]);
  }
  return d;
}

}  // namespace orbset::exporter
