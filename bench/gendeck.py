#!/usr/bin/env python3
"""Writes ORBSET.DAT decks of random conjugated molecules for the benchmarks.

Every molecule is a connected pi system of 2 to 20 centres in which each
centre has one to three neighbours, built mostly from five- and six-membered
rings, fused on a shared bond or linked by a single bond, with short chains
where the count does not allow another ring. Orders follow a realistic mix
(most blocks have 6 to 14 centres); the electron count equals the order.
Coulomb terms on the diagonal are mostly 0, with heteroatom values such as
0.5 or 1.5; bond terms are mostly 1, some between 0.8 and 1.2.

The deck is written in the card layout orbset reads: a title card; an order
card with n in columns 1-3 and ne in columns 4-6; matrix card i with i real
fields of 5 columns, the lower triangle of row i with the diagonal last.

The same seed and options always give the same deck, byte for byte.

    gendeck.py --seed 1 --blocks 20000 -o ORBSET.DAT
    gendeck.py --real --blocks 1000            # the example deck, repeated
"""

import argparse
import os
import random
import sys

# Weight of each order 2..20 in the mix: three blocks in four have 6 to 14
# centres, and every order up to 20 occurs.
ORDER_WEIGHTS = {
    2: 1, 3: 1, 4: 2, 5: 3, 6: 10, 7: 6, 8: 8, 9: 7, 10: 10, 11: 6,
    12: 8, 13: 6, 14: 8, 15: 3, 16: 4, 17: 2, 18: 3, 19: 1, 20: 2,
}

# Real fields as written on the cards; none is wider than 5 columns.
HETERO_COULOMB = ["0.5", "0.5", "1.", "1.5", "2.", "0.4"]
HETERO_BOND = ["0.8", "0.9", "1.", "1.1"]
BOND_VARIANTS = ["0.8", "0.85", "0.9", "0.95", "1.05", "1.1", "1.15", "1.2"]

EXAMPLE_DECK = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                            os.pardir, "examples", "ORBSET.DAT")


class Molecule:
    """A graph of centres with at most three neighbours each."""

    def __init__(self):
        self.n = 0
        self.adj = []
        self.ring_bonds = set()  # bonds inside a ring, as (low, high)
        self.rings = 0

    def add_centre(self):
        self.adj.append(set())
        self.n += 1
        return self.n - 1

    def bond(self, u, v, in_ring):
        assert u != v and v not in self.adj[u]
        self.adj[u].add(v)
        self.adj[v].add(u)
        assert len(self.adj[u]) <= 3 and len(self.adj[v]) <= 3
        if in_ring:
            self.ring_bonds.add((min(u, v), max(u, v)))

    def degree(self, u):
        return len(self.adj[u])

    def path(self, start, count, in_ring):
        """count new centres in a chain bonded to start; returns them."""
        new = []
        prev = start
        for _ in range(count):
            c = self.add_centre()
            if prev is not None:
                self.bond(prev, c, in_ring)
            new.append(c)
            prev = c
        return new

    def ring(self, size):
        first = self.path(None, size, True)
        self.bond(first[-1], first[0], True)
        self.rings += 1
        return first


def fusion_bonds(mol):
    # A ring can be fused on a ring bond whose two centres have one free
    # valence each.
    return sorted((u, v) for (u, v) in mol.ring_bonds
                  if mol.degree(u) == 2 and mol.degree(v) == 2)


def free_centres(mol, most):
    return [u for u in range(mol.n) if mol.degree(u) <= most]


def build(rng, n):
    mol = Molecule()
    if n < 5:
        if n >= 3 and rng.random() < 0.2:
            mol.ring(n)  # cyclopropenyl, cyclobutadiene
        else:
            mol.path(None, n, False)  # ethylene, allyl, butadiene
        return mol

    mol.ring(6 if n >= 6 and rng.random() < 0.75 else 5)
    while mol.n < n:
        left = n - mol.n
        moves = []
        fusable = fusion_bonds(mol)
        linkable = [u for u in free_centres(mol, 2) if mol.degree(u) == 2]
        if fusable and left >= 4:
            moves += [("fuse", 6)] * 6
        if fusable and left >= 3:
            moves += [("fuse", 5)] * 3
        if linkable and left >= 6:
            moves += [("link", 6)] * 2
        if linkable and left >= 5:
            moves += [("link", 5)] * 1
        if not moves or left <= 2 or rng.random() < 0.12:
            moves = [("chain", 0)]
        kind, size = rng.choice(moves)
        if kind == "fuse":
            u, v = rng.choice(fusable)
            new = mol.path(u, size - 2, True)
            mol.bond(new[-1], v, True)
            mol.rings += 1
        elif kind == "link":
            u = rng.choice(linkable)
            new = mol.ring(size)
            mol.bond(u, new[0], False)
        else:
            # A side chain of one or two centres (vinyl, carbonyl, amino).
            u = rng.choice(free_centres(mol, 2))
            mol.path(u, min(left, rng.choice([1, 1, 2])), False)
    assert mol.n == n
    return mol


def field(text):
    assert len(text) <= 5, text
    return text.rjust(5)


def block_cards(rng, index, n):
    mol = build(rng, n)
    coulomb = ["0."] * n
    hetero = set()
    for u in range(n):
        if rng.random() < 0.1:
            coulomb[u] = rng.choice(HETERO_COULOMB)
            hetero.add(u)
    bond = {}
    for u in range(n):
        for v in mol.adj[u]:
            if u < v:
                if (u in hetero or v in hetero) and rng.random() < 0.6:
                    value = rng.choice(HETERO_BOND)
                elif rng.random() < 0.12:
                    value = rng.choice(BOND_VARIANTS)
                else:
                    value = "1."
                bond[(u, v)] = value
    words = [f"GENERATED MOLECULE {index:05d}", f"{n} CENTRES"]
    if mol.rings:
        words.append(f"{mol.rings} RING" + ("S" if mol.rings > 1 else ""))
    if hetero:
        words.append(f"{len(hetero)} HETEROATOM" + ("S" if len(hetero) > 1 else ""))
    cards = [", ".join(words)[:68], f"{n:3d}{n:3d}"]
    for i in range(n):
        row = [field(bond.get((j, i), "0.")) for j in range(i)]
        row.append(field(coulomb[i]))
        cards.append("".join(row))
    return cards


def generated(seed, blocks):
    rng = random.Random(seed)
    orders = sorted(ORDER_WEIGHTS)
    weights = [ORDER_WEIGHTS[k] for k in orders]
    for index in range(1, blocks + 1):
        n = rng.choices(orders, weights)[0]
        yield from block_cards(rng, index, n)


def example_blocks(path):
    """The blocks of a deck as lists of cards, up to its end or an order 0."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    result = []
    k = 0
    while k + 1 < len(lines):
        n = int(lines[k + 1][:3].replace(" ", "") or "0")
        if n <= 0:
            break
        result.append(lines[k:k + 2 + n])
        k += 2 + n
    if not result:
        sys.exit(f"gendeck: no molecule block in {path}")
    return result


def repeated(path, blocks):
    molecules = example_blocks(path)
    for index in range(blocks):
        yield from molecules[index % len(molecules)]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    p.add_argument("--blocks", type=int, default=1000, metavar="N",
                   help="number of molecule blocks (default 1000)")
    p.add_argument("--real", action="store_true",
                   help="repeat the molecules of the example deck instead")
    p.add_argument("--example", default=EXAMPLE_DECK, metavar="FILE",
                   help="the deck that --real repeats (default examples/ORBSET.DAT)")
    p.add_argument("-o", "--output", metavar="FILE", help="write here, not to stdout")
    args = p.parse_args()
    if args.blocks < 0:
        p.error("--blocks must not be negative")

    cards = repeated(args.example, args.blocks) if args.real else generated(args.seed, args.blocks)
    text = "".join(card + "\n" for card in cards).encode("latin-1")
    if args.output:
        with open(args.output, "wb") as f:
            f.write(text)
    else:
        sys.stdout.buffer.write(text)


if __name__ == "__main__":
    main()
