#!/usr/bin/env bash
# Cold build times of presets, side by side in one run: each preset
# configured into a fresh directory and built with the compiler cache off
# (CCACHE_DISABLE=1), one after another, as many rounds as asked. Prints,
# for every preset, the median wall time and the median CPU time (user +
# system of the build and every compiler it starts), and each preset's CPU
# time as a multiple of the first's. CPU time is the steadier figure on a
# shared machine, where the wall time follows the load.
#
#   bench/build-time.sh [ROUNDS] [PRESET...]   default: 1 round, program tools
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-1}
shift || true
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(program tools)
jobs=$(nproc 2>/dev/null || echo 2)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for ((r = 1; r <= rounds; r++)); do
  for p in "${presets[@]}"; do
    dir="$work/$p"
    rm -rf "$dir"
    cmake --preset "$p" -B "$dir" >/dev/null
    # The targets of the build preset of the same name (none: all).
    targets=$(python3 -c 'import json, sys
for b in json.load(open("CMakePresets.json"))["buildPresets"]:
    if b["name"] == sys.argv[1]: print(" ".join(b.get("targets", [])))' "$p")
    CCACHE_DISABLE=1 /usr/bin/time -f '%e %U %S' -o "$work/time" \
      cmake --build "$dir" -j"$jobs" ${targets:+--target $targets} >/dev/null
    read -r wall user sys <"$work/time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')
    echo "$p $wall $cpu" >>"$work/results"
    echo "round $r: $p: wall ${wall} s, cpu ${cpu} s (load $(cut -d' ' -f1 /proc/loadavg))"
  done
done

first=""
for p in "${presets[@]}"; do
  wall=$(awk -v p="$p" '$1 == p {print $2}' "$work/results" | median)
  cpu=$(awk -v p="$p" '$1 == p {print $3}' "$work/results" | median)
  [ -n "$first" ] || first=$cpu
  awk -v p="$p" -v w="$wall" -v c="$cpu" -v f="$first" -v j="$jobs" \
    'BEGIN {printf "%-8s median wall %6.1f s, cpu %6.1f s (%.2f x %s), %d jobs\n", p, w, c, c / f, "the first", j}'
done
