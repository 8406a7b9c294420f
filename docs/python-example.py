# orbset from Python: one molecule, a stack of them, and a deck.
# Run with the module on the path, e.g. PYTHONPATH=build/default/python.
import os

import numpy as np

import orbset

# Butadiene: the lower triangle of the Hückel matrix in units of beta
# (a bond is +1), four pi electrons.
h = np.zeros((4, 4))
for i in range(3):
    h[i + 1, i] = 1.0
r = orbset.solve(h, 4, title="butadiene")
print(r.end, r.energies, "HOMO", r.homo, "LUMO", r.lumo, "gap", r.gap)
print("bond orders 1-2, 2-3:", r.bond_orders[1, 0], r.bond_orders[2, 1])

# Polyenes from ethylene to decatetraene at once, padded to one order with
# isolated centres (no bonds, so their levels sit at zero, empty or full as
# the electrons fall).
stack = np.zeros((4, 8, 8))
for m, length in enumerate((2, 4, 6, 8)):
    for i in range(length - 1):
        stack[m, i + 1, i] = 1.0
many = orbset.solve_many(stack, [2, 4, 6, 8], threads=2)
print("ends:", many.ends)
print("total energies:", many.total_energy)

# A deck: every block read with the program's rules, then computed.
deck = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "ORBSET.DAT")
for block in orbset.read_deck(deck):
    print(f"{block.title[:30]:30} {block.n:2} centres  E = {block.solve().total_energy:.6f}")
