/*
 * Turns the pi systems found in one parsed structure into parameterised blocks held in memory, and
 * expands such a block into a dense symmetric matrix. Typing runs once per molecule; each system
 * found then gets its block, title, elements and any coordinates, in centre order.
 */
#include "systems.hpp"

#include "deck.hpp"

namespace orbset::deck {

std::vector<double> typed_system::matrix() const {
  const auto n = b.centres.size();
  std::vector<double> h(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) h[i * n + i] = b.centres[i].h;
  for (const pi_bond& bond : b.bonds) {
    const auto i = static_cast<std::size_t>(bond.i), j = static_cast<std::size_t>(bond.j);
    // Both triangles are filled: with n = 3, a bond 0-2 sets h[2] and h[6]. Pairs without a bond
    // stay 0.
    h[i * n + j] = h[j * n + i] = bond.k;
  }
  return h;
}

std::vector<typed_system> typed_systems(const parsed& p, const std::string& name, const param_set& set,
                                        const typing_options& opt, std::size_t most_centres,
                                        std::string& reason) {
  std::vector<typed_system> out;
  if (!p.ok) {
    reason = p.reason;
    return out;
  }
  const std::vector<pi_system> found = find_pi_systems(p.g, opt);
  if (found.empty()) {
    reason = "no pi centre";
    return out;
  }
  const int count = static_cast<int>(found.size());
  for (int i = 0; i < count; ++i) {
    typed_system s;
    // One failing system discards those already built, so a caller never gets part of a molecule.
    if (!make_block(p.g, found[static_cast<std::size_t>(i)], set, s.b, reason, most_centres)) return {};
    s.title = block_title(name.empty() ? p.g.smiles : name, i + 1, count);
    for (const centre& c : s.b.centres) {
      const graph_atom& a = p.g.atoms[static_cast<std::size_t>(c.atom)];
      s.elements.push_back(a.symbol);
      if (p.g.has_coords) {
        s.x.push_back(a.x);
        s.y.push_back(a.y);
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace orbset::deck
