#!/usr/bin/env bash
# Whole runs on one processor against runs on every processor of the
# affinity mask, side by side: decks of 20,000 and 200,000 blocks, ROUNDS
# rounds (default 5) alternating the two, each round checking that both
# reports are the same bytes. Prints median wall times, blocks per second,
# the ratio one CPU / all CPUs, peak RSS of each, and the serial share s
# that the ratio implies by Amdahl's law (ratio = 1 / (s + (1 - s) / p)),
# from which the ratio on more cores follows.
#
#   bench/parallel.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
jobs=$(nproc 2>/dev/null || echo 2)

echo "== build (preset bench)"
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" --target orbset >/dev/null
exe=$PWD/build/bench/orbset
cpus=$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))')
echo "== $cpus CPUs in the affinity mask; load average $(cut -d' ' -f1-3 /proc/loadavg)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One run in directory $1 on CPUs $2 (a taskset list, or "all"); prints
# "wall-seconds peak-RSS-KiB".
one() {
  local dir=$1 on=$2 t0 t1 rss
  rm -f "$dir/ORBSET.OUT"
  t0=$(date +%s.%N)
  if [ "$on" = all ]; then
    rss=$(cd "$dir" && /usr/bin/time -f %M "$exe" 2>&1 >/dev/null | tail -1)
  else
    rss=$(cd "$dir" && taskset -c "$on" /usr/bin/time -f %M "$exe" 2>&1 >/dev/null | tail -1)
  fi
  t1=$(date +%s.%N)
  echo "$(echo "$t1 - $t0" | bc -l) $rss"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

for blocks in 20000 200000; do
  mkdir -p "$tmp/one" "$tmp/all"
  python3 bench/gendeck.py --seed 1 --blocks "$blocks" -o "$tmp/one/ORBSET.DAT"
  cp "$tmp/one/ORBSET.DAT" "$tmp/all/ORBSET.DAT"
  echo "== $blocks blocks, $(wc -c <"$tmp/one/ORBSET.DAT") bytes"
  one "$tmp/one" 0 >/dev/null  # warm-up
  : >"$tmp/t1"; : >"$tmp/tn"; : >"$tmp/r1"; : >"$tmp/rn"; : >"$tmp/ratio"
  for ((r = 1; r <= rounds; r++)); do
    read -r w1 m1 < <(one "$tmp/one" 0)
    read -r wn mn < <(one "$tmp/all" all)
    cmp -s "$tmp/one/ORBSET.OUT" "$tmp/all/ORBSET.OUT" || { echo "reports differ"; exit 1; }
    echo "$w1" >>"$tmp/t1"; echo "$wn" >>"$tmp/tn"; echo "$m1" >>"$tmp/r1"; echo "$mn" >>"$tmp/rn"
    echo "$w1 / $wn" | bc -l >>"$tmp/ratio"
    printf '   round %d: one CPU %.3f s, all %.3f s\n' "$r" "$w1" "$wn"
  done
  t1=$(median <"$tmp/t1"); tn=$(median <"$tmp/tn"); ratio=$(median <"$tmp/ratio")
  s=$(echo "($cpus / $ratio - 1) / ($cpus - 1)" | bc -l 2>/dev/null || echo 0)
  printf '   median: one CPU %.3f s (%.0f blocks/s), all %.3f s (%.0f blocks/s)\n' \
    "$t1" "$(echo "$blocks / $t1" | bc -l)" "$tn" "$(echo "$blocks / $tn" | bc -l)"
  printf '   ratio one/all: %.2f (median of rounds); peak RSS one %s KiB, all %s KiB\n' \
    "$ratio" "$(median <"$tmp/r1")" "$(median <"$tmp/rn")"
  if [ "$cpus" -gt 1 ]; then
    printf '   serial share implied: %.3f; expected ratio on 8 / 32 / 128 cores: %.1f / %.1f / %.1f\n' \
      "$s" "$(echo "1 / ($s + (1 - $s) / 8)" | bc -l)" "$(echo "1 / ($s + (1 - $s) / 32)" | bc -l)" \
      "$(echo "1 / ($s + (1 - $s) / 128)" | bc -l)"
  fi
  rm -rf "$tmp/one" "$tmp/all"
done
