"""How much of the lanes' work in solve_many is useful, on the matrices of
bench/python_stack.py.

solve_many runs eight blocks of one order side by side, one to a lane, and
the lanes walk the pairs together: a pair is a step for all eight as soon as
one lane rotates it. This script follows the solver's sweeps (cyclic pairs,
thresholds falling by n per level from the norm) in float64 on the first
COUNT blocks (default 800) of python_stack.py's stack, records for each
block which pairs each sweep rotates, and counts:

- the rotations a block makes alone;
- the steps a group of 8 (and of 1, 2 and 4) walks, the lanes going through
  the levels together, for the blocks in the order given and sorted by their
  whole pattern of rotations (the best any grouping by likeness could do);
- the steps when each lane goes through its levels on its own and takes the
  next block as soon as its own ends.

It is a model of the solver, not the solver: float64 in place of the 32-bit
stores, so single rotations near a threshold may differ. Run with
/usr/bin/python3 bench/lane_steps.py [COUNT].
"""
import math
import sys

from ring_stack import rings

count = int(sys.argv[1]) if len(sys.argv) > 1 else 800
stack = rings()[:count]
n = stack.shape[1]
pairs = [(l, m) for l in range(n) for m in range(l + 1, n)]


def sweeps_of(a):
    """The block's levels, each a list of sweeps, each a bit mask of the
    pairs it rotated (bit k for pairs[k])."""
    a = a.copy()
    anorm = math.sqrt(sum(a[l, m] ** 2 for l, m in pairs)) * 1.414
    anrmx, thr = anorm * 1.0e-6 / n, anorm
    levels = []
    while True:
        thr /= n
        level = []
        while True:
            mask = 0
            for k, (l, m) in enumerate(pairs):
                if abs(a[l, m]) < thr:
                    continue
                mask |= 1 << k
                x = 0.5 * (a[l, l] - a[m, m])
                y = -a[l, m] / math.sqrt(a[l, m] ** 2 + x * x)
                if x < 0:
                    y = -y
                s = math.sqrt(max(0.0, 1 - y * y))
                sn = y / math.sqrt(2 * (1 + s))
                c = math.sqrt(1 - sn * sn)
                rl, rm = a[l].copy(), a[m].copy()
                a[l], a[m] = rl * c - rm * sn, rl * sn + rm * c
                cl, cm = a[:, l].copy(), a[:, m].copy()
                a[:, l], a[:, m] = cl * c - cm * sn, cl * sn + cm * c
            level.append(mask)
            if mask == 0:
                break
        levels.append(level)
        if thr <= anrmx:
            return levels


blocks = [sweeps_of(stack[b]) for b in range(count)]
alone = sum(bin(m).count("1") for b in blocks for lv in b for m in lv) / count


def lockstep_steps(order, width):
    """Steps per group of width blocks, the lanes going through the levels
    together: a level lasts as many sweeps as its longest lane needs."""
    steps = 0
    for g in range(0, len(order), width):
        group = [blocks[i] for i in order[g:g + width]]
        for li in range(max(len(b) for b in group)):
            for si in range(max(len(b[li]) if li < len(b) else 0 for b in group)):
                union = 0
                for b in group:
                    if li < len(b) and si < len(b[li]):
                        union |= b[li][si]
                steps += bin(union).count("1")
    return steps / (len(order) / width)


def free_levels_steps(width):
    """Steps per width blocks when each lane keeps its own level and takes
    the next block at the first sweep after its own block ends."""
    queue = [[m for lv in b for m in lv] for b in blocks]
    lanes, taken, steps = [[] for _ in range(width)], 0, 0
    while True:
        for k in range(width):
            if not lanes[k] and taken < count:
                lanes[k], taken = list(queue[taken]), taken + 1
        if not any(lanes):
            return steps / (count / width)
        union = 0
        for lane in lanes:
            if lane:
                union |= lane.pop(0)
        steps += bin(union).count("1")


order = list(range(count))
print(f"{count} blocks of order {n}: {alone:.1f} rotations a block alone")
for width in (1, 2, 4, 8):
    s = lockstep_steps(order, width)
    print(f"lanes {width}: {s:.1f} steps a group, {alone * width / s:.2f} blocks' rotations a step")
by_pattern = sorted(order, key=lambda i: [m for lv in blocks[i] for m in lv])
s = lockstep_steps(by_pattern, 8)
print(f"lanes 8, groups sorted by pattern: {s:.1f} steps a group, {alone * 8 / s:.2f} a step")
s = free_levels_steps(8)
print(f"lanes 8, each on its own levels: {s:.1f} steps per 8 blocks, {alone * 8 / s:.2f} a step")
