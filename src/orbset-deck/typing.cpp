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

// The formal charge a centre of this type carries inside the pi system
// (see pi_system::charges): the charge of the atom where its type counts
// the electrons of the charged atom, none where the type stands for a
// neutral form.
int pi_charge(const std::string& type, const graph_atom& a) {
  if (type.empty() || (type.back() != '+' && type.back() != '-')) return 0;
  return a.charge;
}

// An N+ bonded to one O- (nitro, N-oxide, nitrone, azoxy) is typed as the
// group's neutral form N(:)-O(.): the N a two-electron centre, each O
// bonded to it a one-electron O, so that the two oxygens of a nitro group,
// one written N=O and one N-O-, are the same centre. The neutral form moves
// exactly one electron from the O- to the N; an N+ written with two O-
// keeps its charged types, which count its electrons right.
void type_n_oxides(const graph& g, const std::vector<std::vector<int>>& nbr, std::vector<std::string>& type) {
  auto is_o_minus = [&](int j) {
    const graph_atom& o = g.atoms[static_cast<std::size_t>(j)];
    return o.element == O && o.charge == -1 && o.degree == 1;
  };
  for (std::size_t i = 0; i < g.atoms.size(); ++i) {
    const graph_atom& a = g.atoms[i];
    if (a.element != N || a.charge != 1 || type[i].empty()) continue;
    if (std::count_if(nbr[i].begin(), nbr[i].end(), [&](int j) {
          return is_o_minus(j) && !type[static_cast<std::size_t>(j)].empty();
        }) != 1)
      continue;
    type[i] = "Nx";
    for (int j : nbr[i]) {
      const graph_atom& o = g.atoms[static_cast<std::size_t>(j)];
      if (type[static_cast<std::size_t>(j)].empty() || o.element != O || o.degree != 1) continue;
      if (is_o_minus(j) || o.charge == 0) type[static_cast<std::size_t>(j)] = "Ox";
    }
  }
}

// A neutral B=N double bond is the same pi pair as the B-N of a borazine
// written with single bonds, where the N's lone pair fills the B's empty p
// orbital: the N is typed as that lone-pair donor (N2, two electrons) and
// the B keeps its empty orbital, so that both spellings of one molecule
// give one block. Typed as a C=N-like pair, the double bond would bring one
// electron where it holds two.
void type_boron_imines(const graph& g, std::vector<std::string>& type) {
  for (const graph_bond& b : g.bonds) {
    if (b.order != 2) continue;
    for (auto [n, boron] : {std::pair{b.a, b.b}, std::pair{b.b, b.a}}) {
      const graph_atom& an = g.atoms[static_cast<std::size_t>(n)];
      const graph_atom& ab = g.atoms[static_cast<std::size_t>(boron)];
      if (an.element == N && an.charge == 0 && ab.element == B && ab.charge == 0 &&
          type[static_cast<std::size_t>(n)] == "N1" && type[static_cast<std::size_t>(boron)] == "B")
        type[static_cast<std::size_t>(n)] = "N2";
    }
  }
}

// A p orbital of one atom: the atom and, for an sp carbon between two
// double bonds, which of its two planes (0 or 1).
struct orbital {
  int atom;
  int plane;
  auto operator<=>(const orbital&) const = default;
};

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
  std::vector<int> doubles(n, 0);
  for (const graph_bond& b : g.bonds) {
    if (b.order < 2 || hypervalent(atom(b.a)) || hypervalent(atom(b.b))) continue;
    core[static_cast<std::size_t>(b.a)] = core[static_cast<std::size_t>(b.b)] = 1;
    if (b.order == 2) ++doubles[static_cast<std::size_t>(b.a)], ++doubles[static_cast<std::size_t>(b.b)];
  }
  for (std::size_t i = 0; i < n; ++i) {
    const graph_atom& a = g.atoms[i];
    if (a.element == C && a.degree == 3 && (a.charge != 0 || a.radicals != 0)) core[i] = 1;
    // A three-coordinate boron beside an N or O lone pair makes a pi bond
    // without any multiple bond being written (aminoborane, borazine,
    // boronic esters); the donor then joins as a neighbour.
    if (a.element == B && a.charge == 0 && a.degree == 3 &&
        std::any_of(nbr[i].begin(), nbr[i].end(), [&](int j) {
          const std::string t = neighbour_type(atom(j), opt);
          return t == "N2" || t == "O2";
        }))
      core[i] = 1;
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
  type_n_oxides(g, nbr, type);
  type_boron_imines(g, type);

  // The cumulated carbons: two double bonds and nothing else. Along a chain
  // of them the two planes alternate bond by bond: the first double bond
  // of the chain lies in plane 0, the next in plane 1, and so on. Two
  // neighbouring cumulated carbons overlap in both planes.
  auto cumulated = [&](int i) {
    const graph_atom& a = atom(i);
    return a.element == C && a.charge == 0 && a.degree == 2 && doubles[static_cast<std::size_t>(i)] == 2 &&
           !type[static_cast<std::size_t>(i)].empty();
  };
  // plane_of[i][k]: the plane of atom i's p orbital that its k-th neighbour
  // (in nbr order) bonds to; -1 before it is known.
  std::vector<std::vector<int>> plane_of(n);
  for (std::size_t i = 0; i < n; ++i) plane_of[i].assign(nbr[i].size(), -1);
  auto slot = [&](int i, int j) {
    const auto& v = nbr[static_cast<std::size_t>(i)];
    return static_cast<std::size_t>(std::find(v.begin(), v.end(), j) - v.begin());
  };
  for (std::size_t s = 0; s < n; ++s) {
    const int start = static_cast<int>(s);
    if (!cumulated(start) || plane_of[s][0] != -1) continue;
    // Walk to one end of the chain, then number its bonds from there.
    int prev = -1, at = start;
    for (;;) {
      int next = -1;
      for (int j : nbr[static_cast<std::size_t>(at)])
        if (j != prev && cumulated(j)) next = j;
      if (next == -1 || next == start) break;
      prev = at;
      at = next;
    }
    int end = at, from = -1;
    for (int j : nbr[static_cast<std::size_t>(end)])
      if (j != prev && !cumulated(j)) from = j;
    if (from == -1) from = prev;
    int plane = 0;
    prev = from;
    at = end;
    while (at != -1 && cumulated(at) && plane_of[static_cast<std::size_t>(at)][0] == -1) {
      int next = -1;
      for (int j : nbr[static_cast<std::size_t>(at)])
        if (j != prev) next = j;
      plane_of[static_cast<std::size_t>(at)][slot(at, prev)] = plane;
      plane_of[static_cast<std::size_t>(at)][slot(at, next)] = 1 - plane;
      plane = 1 - plane;
      prev = at;
      at = next;
    }
  }

  // The orbitals and the overlaps between them.
  std::vector<orbital> orbitals;
  for (std::size_t i = 0; i < n; ++i) {
    if (type[i].empty()) continue;
    orbitals.push_back({static_cast<int>(i), 0});
    if (cumulated(static_cast<int>(i))) orbitals.push_back({static_cast<int>(i), 1});
  }
  auto index = [&](orbital o) {
    return static_cast<std::size_t>(std::lower_bound(orbitals.begin(), orbitals.end(), o) - orbitals.begin());
  };
  std::vector<std::vector<std::size_t>> overlaps(orbitals.size());
  auto link = [&](orbital p, orbital q) {
    overlaps[index(p)].push_back(index(q));
    overlaps[index(q)].push_back(index(p));
  };
  for (const graph_bond& b : g.bonds) {
    if (b.order == 0 || type[static_cast<std::size_t>(b.a)].empty() || type[static_cast<std::size_t>(b.b)].empty())
      continue;
    const bool ca = cumulated(b.a), cb = cumulated(b.b);
    if (ca && cb) {
      link({b.a, 0}, {b.b, 0});
      link({b.a, 1}, {b.b, 1});
    } else if (ca || cb) {
      const int c = ca ? b.a : b.b, o = ca ? b.b : b.a;
      link({c, plane_of[static_cast<std::size_t>(c)][slot(c, o)]}, {o, 0});
    } else {
      link({b.a, 0}, {b.b, 0});
    }
  }

  std::vector<pi_system> systems;
  std::vector<char> seen(orbitals.size(), 0);
  for (std::size_t first = 0; first < orbitals.size(); ++first) {
    if (seen[first]) continue;
    std::vector<std::size_t> members{first};
    seen[first] = 1;
    for (std::size_t head = 0; head < members.size(); ++head)
      for (std::size_t j : overlaps[members[head]])
        if (!seen[j]) {
          seen[j] = 1;
          members.push_back(j);
        }
    if (members.size() < 2) continue;
    std::sort(members.begin(), members.end());
    pi_system s;
    for (std::size_t m : members) {
      const int a = orbitals[m].atom;
      s.atoms.push_back(a);
      s.types.push_back(type[static_cast<std::size_t>(a)]);
      s.charges.push_back(pi_charge(s.types.back(), atom(a)));
    }
    for (std::size_t p = 0; p < members.size(); ++p)
      for (std::size_t q : overlaps[members[p]]) {
        const auto at = std::lower_bound(members.begin(), members.end(), q);
        const int j = static_cast<int>(at - members.begin());
        if (static_cast<int>(p) < j) s.bonds.emplace_back(static_cast<int>(p), j);
      }
    std::sort(s.bonds.begin(), s.bonds.end());
    s.bonds.erase(std::unique(s.bonds.begin(), s.bonds.end()), s.bonds.end());
    systems.push_back(std::move(s));
  }
  return systems;
}

}  // namespace orbset::deck
