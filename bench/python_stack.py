"""solve_many against numpy's stacked eigh on the same 20,000 Hückel
matrices of order 12, side by side in one run: ROUNDS rounds (default 5),
each timing solve_many on 1 thread, numpy.linalg.eigh of the stack, and
solve_many on every usable processor, the order rotated each round; then
the medians and the median per-round ratios. Run with the module on the
path: PYTHONPATH=build/default/python /usr/bin/python3 bench/python_stack.py
"""
import os
import statistics
import sys
import time

import numpy as np

import orbset
from ring_stack import rings

rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
stack = rings()
count, n = stack.shape[0], stack.shape[1]
electrons = np.full(count, n)
cpus = len(os.sched_getaffinity(0))


def timed(f, before):
    before()
    t = time.perf_counter()
    f()
    return time.perf_counter() - t


# OpenBLAS's threads (numpy's, one pool for the process) spin for about a
# tenth of a second after each call before they sleep, and while they spin
# they share the processors with whatever runs: numpy's own small calls as
# much as solve_many's threads. Each run starts after they have gone to
# sleep (numpy is fastest so too).
def pool_asleep():
    time.sleep(0.3)


before = {k: pool_asleep for k in ("solve_many, 1 thread", "numpy.linalg.eigh", f"solve_many, {cpus} threads")}
runs = {
    "solve_many, 1 thread": lambda: orbset.solve_many(stack, electrons, threads=1),
    "numpy.linalg.eigh": lambda: np.linalg.eigh(stack),
    f"solve_many, {cpus} threads": lambda: orbset.solve_many(stack, electrons, threads=cpus),
}
times = {k: [] for k in runs}
names = list(runs)
for r in range(rounds):
    order = names[r % 3:] + names[:r % 3]
    for k in order:
        times[k].append(timed(runs[k], before[k]))
    print(f"round {r + 1}: " + ", ".join(f"{k} {times[k][-1]:.3f} s" for k in names))
one, np_, many = (times[k] for k in names)
print(f"medians: " + ", ".join(f"{k} {statistics.median(times[k]):.3f} s" for k in names))
print(f"median ratio numpy / solve_many on 1 thread: {statistics.median(b / a for a, b in zip(one, np_)):.2f}")
print(f"median speed-up of {cpus} threads over 1: {statistics.median(a / c for a, c in zip(one, many)):.2f}")
