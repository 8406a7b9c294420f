#include "rings.hpp"

#include <GraphMol/ROMol.h>
#include <GraphMol/RingInfo.h>

#include <vector>

namespace orbset::deck {

void find_rings(const RDKit::ROMol& mol) {
  RDKit::RingInfo& info = *mol.getRingInfo();
  if (info.isInitialized()) info.reset();
  info.initialize();

  const unsigned n = mol.getNumAtoms();
  // Neighbours and the bonds to them, in the order the molecule keeps them.
  std::vector<unsigned> first(n + 1, 0);
  std::vector<int> nbr, bond;
  nbr.reserve(2 * mol.getNumBonds());
  bond.reserve(2 * mol.getNumBonds());
  for (unsigned i = 0; i < n; ++i) {
    first[i] = static_cast<unsigned>(nbr.size());
    const RDKit::Atom* a = mol.getAtomWithIdx(i);
    for (const RDKit::Bond* b : mol.atomBonds(a)) {
      nbr.push_back(static_cast<int>(b->getOtherAtomIdx(i)));
      bond.push_back(static_cast<int>(b->getIdx()));
    }
  }
  first[n] = static_cast<unsigned>(nbr.size());
  auto degree = [&](unsigned i) { return first[i + 1] - first[i]; };

  // 0: not reached, 1: on the walk's path, 2: done.
  std::vector<char> colour(n, 0);
  struct step {
    unsigned atom;
    unsigned next;  // the next neighbour to look at, as an index into nbr
    int from;       // the atom the walk came from, -1 at the root
    int via;        // the bond it came by
  };
  std::vector<step> path;
  RDKit::INT_VECT ring_atoms, ring_bonds;
  for (unsigned root = 0; root < n; ++root) {
    if (colour[root]) continue;
    if (degree(root) < 2) {
      colour[root] = 2;
      continue;
    }
    colour[root] = 1;
    path.push_back({root, first[root], -1, -1});
    while (!path.empty()) {
      step& top = path.back();
      if (top.next == first[top.atom + 1]) {
        colour[top.atom] = 2;
        path.pop_back();
        continue;
      }
      const unsigned k = top.next++;
      const unsigned j = static_cast<unsigned>(nbr[k]);
      if (colour[j] == 0) {
        if (degree(j) < 2) {
          colour[j] = 2;
        } else {
          colour[j] = 1;
          path.push_back({j, first[j], static_cast<int>(top.atom), bond[k]});
        }
      } else if (colour[j] == 1 && top.from >= 0 && static_cast<int>(j) != top.from) {
        // A bond back to an atom on the path closes the ring of the path
        // from here back to that atom: atoms from here backwards, bonds
        // between consecutive atoms, and last the closing bond.
        ring_atoms.clear();
        ring_bonds.clear();
        for (auto s = path.rbegin(); s->atom != j; ++s) {
          ring_atoms.push_back(static_cast<int>(s->atom));
          ring_bonds.push_back(s->via);
        }
        ring_atoms.push_back(static_cast<int>(j));
        ring_bonds.push_back(bond[k]);
        info.addRing(ring_atoms, ring_bonds);
      }
    }
  }
}

}  // namespace orbset::deck
