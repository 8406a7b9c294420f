#include "typing.hpp"

#include <algorithm>

namespace orbset::deck {

namespace {

enum element : int { H = 1, B = 5, C = 6, N = 7, O = 8, F = 9, Si = 14, P = 15, S = 16, Cl = 17, Br = 35, I = 53 };

bool halogen(int z) { return z == F || z == Cl || z == Br || z == I; }

// Atoms whose valence shell is expanded (sulfoxide and sulfone S,
// phosphate and phosphine-oxide P, hypervalent halogens) use d-type bonding
// that a pi system of p orbitals does not describe; their multiple bonds
// make no pi centre at either end.
bool hypervalent(const graph_atom& a) {
  if (a.charge != 0) return false;
  if (a.element == S) return a.degree >= 3;
  if (a.element == P) return a.degree >= 4;
  if (halogen(a.element)) return a.degree >= 2;
  return false;
}

std::string with_charge(const graph_atom& a) {
  if (a.charge == 0) return a.symbol;
  std::string s = a.symbol;
  int q = a.charge < 0 ? -a.charge : a.charge;
  if (q > 1) s += std::to_string(q);
  s += a.charge < 0 ? '-' : '+';
  return s;
}

// The type of an atom in a pi bond, or of a charged or radical carbon with
// three neighbours; the suffix of N1, O1, ... is the electrons it brings.
std::string core_type(const graph_atom& a) {
  switch (a.element) {
    case C:
      // A carbocation or carbanion with three neighbours holds its charge in
      // the p orbital; with two (phenyl cation, aryl anion) the charge sits
      // in an sp2 orbital in the plane and the p orbital keeps one electron.
      if (a.charge == 1) return a.degree == 3 ? "C+" : "C";
      if (a.charge == -1) return a.degree == 3 ? "C-" : "C";
      if (a.charge == 0) return "C";
      break;
    case N:
      if (a.charge == 0) return "N1";
      if (a.charge == 1) return "N+";
      break;
    case O:
      if (a.charge == 0) return "O1";
      if (a.charge == 1) return "O+";
      break;
    case S:
      if (a.charge == 0) return a.degree == 1 ? "S1" : "S";
      break;
    case P:
      if (a.charge == 0) return a.degree <= 2 ? "P1" : "P";
      break;
    case Si:
      if (a.charge == 0) return "Si";
      break;
    case B:
      if (a.charge == 0) return "B";
      break;
  }
  return with_charge(a);
}

// The type of an atom with a lone pair (or, for B, an empty p orbital) next
// to a pi atom, or nothing when the atom does not join.
std::string neighbour_type(const graph_atom& a, const typing_options& opt) {
  switch (a.element) {
    case N:
      if (a.charge == 0 && a.degree == 3) return "N2";
      if (a.charge == -1 && a.degree == 2) return "N-";
      break;
    case O:
      if (a.charge == 0 && a.degree == 2) return "O2";
      if (a.charge == -1 && a.degree == 1) return "O-";
      break;
    case S:
      if (a.charge == 0 && a.degree == 2) return "S2";
      if (a.charge == -1 && a.degree == 1) return "S-";
      break;
    case P:
      if (a.charge == 0 && a.degree == 3) return "P2";
      break;
    case B:
      if (a.charge == 0 && a.degree == 3) return "B";
      break;
    default:
      if (opt.halogens && halogen(a.element) && a.charge == 0 && a.degree == 1) return a.symbol;
  }
  return {};
}

}  // namespace

std::vector<pi_system> find_pi_systems(const graph& g, const typing_options& opt) {
  const std::size_t n = g.atoms.size();
  std::vector<std::vector<int>> nbr(n);
  for (const graph_bond& b : g.bonds) {
    if (b.order == 0) continue;
    nbr[static_cast<std::size_t>(b.a)].push_back(b.b);
    nbr[static_cast<std::size_t>(b.b)].push_back(b.a);
  }
  auto atom = [&](int i) -> const graph_atom& { return g.atoms[static_cast<std::size_t>(i)]; };

  std::vector<std::string> type(n);
  std::vector<char> core(n, 0);
  for (const graph_bond& b : g.bonds) {
    if (b.order < 2 || hypervalent(atom(b.a)) || hypervalent(atom(b.b))) continue;
    core[static_cast<std::size_t>(b.a)] = core[static_cast<std::size_t>(b.b)] = 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const graph_atom& a = g.atoms[i];
    if (a.element == C && a.degree == 3 && (a.charge != 0 || a.radicals != 0)) core[i] = 1;
    if (core[i]) type[i] = core_type(a);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (core[i] || g.atoms[i].element == H) continue;
    bool next_to_core = false, next_to_core_carbon = false;
    for (int j : nbr[i]) {
      if (!core[static_cast<std::size_t>(j)]) continue;
      next_to_core = true;
      if (atom(j).element == C) next_to_core_carbon = true;
    }
    if (!next_to_core) continue;
    const graph_atom& a = g.atoms[i];
    type[i] = neighbour_type(a, opt);
    // Only a true methyl has a literature value; larger alkyl groups stay
    // out of the pi system.
    if (type[i].empty() && opt.methyl && a.element == C && a.charge == 0 && a.degree == 4 &&
        a.hydrogens == 3 && next_to_core_carbon)
      type[i] = "Me";
  }

  std::vector<pi_system> systems;
  std::vector<int> seen(n, 0);
  for (std::size_t start = 0; start < n; ++start) {
    if (type[start].empty() || seen[start]) continue;
    std::vector<int> members{static_cast<int>(start)};
    seen[start] = 1;
    for (std::size_t head = 0; head < members.size(); ++head)
      for (int j : nbr[static_cast<std::size_t>(members[head])])
        if (!type[static_cast<std::size_t>(j)].empty() && !seen[static_cast<std::size_t>(j)]) {
          seen[static_cast<std::size_t>(j)] = 1;
          members.push_back(j);
        }
    if (members.size() < 2) continue;
    std::sort(members.begin(), members.end());
    pi_system s;
    s.atoms = members;
    for (int m : members) s.types.push_back(type[static_cast<std::size_t>(m)]);
    auto pos = [&](int atom_index) {
      return static_cast<int>(std::lower_bound(members.begin(), members.end(), atom_index) - members.begin());
    };
    for (const graph_bond& b : g.bonds) {
      if (b.order == 0 || type[static_cast<std::size_t>(b.a)].empty() ||
          type[static_cast<std::size_t>(b.b)].empty() ||
          !std::binary_search(members.begin(), members.end(), b.a))
        continue;
      int i = pos(b.a), j = pos(b.b);
      s.bonds.emplace_back(std::min(i, j), std::max(i, j));
    }
    std::sort(s.bonds.begin(), s.bonds.end());
    systems.push_back(std::move(s));
  }
  return systems;
}

}  // namespace orbset::deck
