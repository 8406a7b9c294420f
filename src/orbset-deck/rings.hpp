// The quick ring search kekulisation needs, without recursion: a depth-first
// walk that keeps its own stack, so that a chain of any length costs heap,
// not the thread's stack.
#pragma once

namespace RDKit {
class ROMol;
}

namespace orbset::deck {

// Fills the molecule's ring information with one ring per closing bond of a
// depth-first walk (a cycle basis, not the smallest set of smallest rings):
// atoms in index order, neighbours in the molecule's own order, atoms of
// fewer than two bonds never entered. Marks the ring information as
// initialised also when there are no rings, or no bonds at all.
void find_rings(const RDKit::ROMol& mol);

}  // namespace orbset::deck
