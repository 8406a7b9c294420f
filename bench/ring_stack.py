"""The benchmark's stack of Hückel matrices, shared by python_stack.py and
lane_steps.py: 20,000 rings of 12 with random heteroatom-like diagonals and
bond strengths, what a screening set's pi systems look like to the solver.
Both triangles are filled."""
import numpy as np

COUNT, ORDER = 20000, 12


def rings(count=COUNT, n=ORDER, seed=1):
    rng = np.random.default_rng(seed)
    stack = np.zeros((count, n, n))
    for i in range(n):
        stack[:, (i + 1) % n, i] = rng.uniform(0.7, 1.1, count)
        stack[:, i, (i + 1) % n] = stack[:, (i + 1) % n, i]
    stack[:, np.arange(n), np.arange(n)] = rng.uniform(0, 1.5, (count, n)) * (rng.uniform(size=(count, n)) < 0.2)
    return stack
