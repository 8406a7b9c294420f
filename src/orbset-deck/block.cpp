/*
 * Joins a typed pi system with a parameter set: one pass turns atoms into centres and sums
 * electrons and charge, the next gives each bond its k. Centres keep the system's order, so bond
 * indices carry over unchanged.
 */
#include "block.hpp"

namespace orbset::deck {

bool make_block(const graph& g, const pi_system& s, const param_set& set, block& out,
                std::string& reason, std::size_t most_centres) {
  const std::size_t n = s.atoms.size();
  if (n > most_centres) {
    reason = "a pi system of " + std::to_string(n) + " centres (starting at atom " +
             std::to_string(s.atoms[0]) + "), more than the " + std::to_string(most_centres) +
             " a block holds (orbset-export answers it from the structure)";
    return false;
  }
  // Cleared only after the size check, so that refusal leaves out untouched; a later one leaves it
  // partly filled, of use only on true.
  out = block{};
  for (std::size_t i = 0; i < n; ++i) {
    const graph_atom& a = g.atoms[static_cast<std::size_t>(s.atoms[i])];
    const atom_param* p = set.type(s.types[i]);
    if (!p) {
      reason = "no parameter for type " + s.types[i] + " (atom " + std::to_string(s.atoms[i]) +
               ", " + a.symbol + ") in set " + set.name;
      return false;
    }
    // Adding the charge back gives the reference: 0 electrons with charge +1 count from 0 + 1 = 1.
    out.centres.push_back({s.atoms[i], s.types[i], p->electrons, p->h, p->electrons + s.charges[i]});
    out.electrons += p->electrons;
    out.charge += a.charge;
  }
  for (auto [i, j] : s.bonds) {
    const std::string& ta = s.types[static_cast<std::size_t>(i)];
    const std::string& tb = s.types[static_cast<std::size_t>(j)];
    auto k = set.k(ta, tb);
    if (!k) {
      reason = "no k for the pair " + ta + "-" + tb + " (atoms " +
               std::to_string(s.atoms[static_cast<std::size_t>(i)]) + " and " +
               std::to_string(s.atoms[static_cast<std::size_t>(j)]) + ") in set " + set.name;
      return false;
    }
    out.bonds.push_back({i, j, *k});
  }
  return true;
}

}  // namespace orbset::deck
