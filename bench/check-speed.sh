#!/usr/bin/env bash
# Times orbset-check, the program as a user runs it, on a generated deck of
# BLOCKS blocks (default 200,000) and prints blocks per second for each of
# RUNS runs (default 3). Builds the default preset's checker first.
set -euo pipefail
cd "$(dirname "$0")/.."
blocks=${1:-200000}
runs=${2:-3}
cmake --preset default >/dev/null
cmake --build build/default --target orbset-check -j2 >/dev/null
check=build/default/src/orbset-check/orbset-check
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 bench/gendeck.py --seed 1 --blocks "$blocks" -o "$tmp/ORBSET.DAT"
"$check" "$tmp/ORBSET.DAT" >/dev/null  # once untimed, and it must be clean
for ((r = 1; r <= runs; r++)); do
  start=$(date +%s.%N)
  "$check" "$tmp/ORBSET.DAT" >/dev/null
  end=$(date +%s.%N)
  awk -v b="$blocks" -v s="$start" -v e="$end" \
    'BEGIN { printf "run %d: %.3f s, %.0f blocks/s\n", '"$r"', e - s, b / (e - s) }'
done
