#!/usr/bin/env bash
# The whole-run benchmark: builds the bench preset, generates a deck of
# 20,000 blocks with a fixed seed, runs orbset on it RUNS times (default 5,
# after one untimed warm-up run) and prints the median and spread of the wall
# time, blocks per second and peak RSS; then times the eigen-solver alone on
# the same deck (bench/deck_eigen) and prints the overhead ratio and the
# speed-up of the product solver over the plain baseline.
#
#   bench/run-whole.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
blocks=20000
seed=1
jobs=$(nproc 2>/dev/null || echo 2)

echo "== build (preset bench)"
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" >/dev/null
exe=$PWD/build/bench/orbset
deck_eigen=$PWD/build/bench/bench/deck_eigen

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 bench/gendeck.py --seed "$seed" --blocks "$blocks" -o "$tmp/ORBSET.DAT"

model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
sockets=$(lscpu | sed -n 's/^Socket(s): *//p' | head -1)
per_socket=$(lscpu | sed -n 's/^Core(s) per socket: *//p' | head -1)
echo "== machine: $model, $((sockets * per_socket)) cores ($(nproc) CPUs online), $(uname -sr)"
echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine skews wall times)"
echo "== deck: $blocks blocks, seed $seed, $(wc -c <"$tmp/ORBSET.DAT") bytes"

# One run in $tmp; prints "wall-seconds peak-RSS-KiB user-seconds
# system-seconds" (wall time by the clock, the rest from /usr/bin/time -v). The run must end normally and
# quietly, or the figures mean nothing.
#
# Every run starts in a directory without a report and with no writeback
# pending: replacing a 53 MB report whose pages the kernel is still writing
# out makes the truncation wait for the disk, which would time the disk
# rather than orbset.
one_run() {
  local t0 t1 status
  rm -f "$tmp/ORBSET.OUT"
  sync
  t0=$(date +%s%N)
  status=0
  (cd "$tmp" && /usr/bin/time -v -o "$tmp/time.txt" "$exe" 2>"$tmp/stderr.txt") || status=$?
  t1=$(date +%s%N)
  if [[ $status -ne 0 || -s $tmp/stderr.txt ]]; then
    echo "orbset did not end normally (status $status):" >&2
    cat "$tmp/stderr.txt" >&2
    exit 1
  fi
  local rss user sys
  rss=$(sed -n 's/^\s*Maximum resident set size (kbytes): *//p' "$tmp/time.txt")
  user=$(sed -n 's/^\s*User time (seconds): *//p' "$tmp/time.txt")
  sys=$(sed -n 's/^\s*System time (seconds): *//p' "$tmp/time.txt")
  echo "$(( (t1 - t0) / 1000 ))e-6 $rss $user $sys"
}

one_run >/dev/null  # warm-up: page cache, first creation of the report
: >"$tmp/runs.txt"
for ((k = 1; k <= runs; k++)); do
  one_run | tee -a "$tmp/runs.txt" | awk -v k="$k" '{printf "   run %d: %.3f s wall, %.2f s user+sys, %d KiB peak RSS\n", k, $1, $3 + $4, $2}'
done
echo "   report: $(wc -c <"$tmp/ORBSET.OUT") bytes"

echo "== eigen-solver alone (bench/deck_eigen, 7 passes of each solver)"
"$deck_eigen" "$tmp/ORBSET.DAT" 7 | tee "$tmp/eigen.txt"

echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$tmp/runs.txt" "$tmp/eigen.txt" "$blocks" <<'PY'
import statistics, sys
runs = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
cpu = sorted(u + s for _, _, u, s in runs)
kv = dict(f.split("=") for f in open(sys.argv[2]).read().split("\n")[-2].split())
blocks = int(sys.argv[3])
wall = sorted(r[0] for r in runs)
rss = sorted(r[1] for r in runs)
med = statistics.median(wall)
eig = float(kv["eigen_s"])
plain = float(kv["plain_s"])
print("== summary (median, spread min..max)")
print(f"   whole run          {med:.3f} s ({wall[0]:.3f} .. {wall[-1]:.3f})")
print(f"   whole-run blocks/s {blocks / med:.0f} ({blocks / wall[-1]:.0f} .. {blocks / wall[0]:.0f})")
print(f"   whole run CPU      {statistics.median(cpu):.2f} s user+sys ({cpu[0]:.2f} .. {cpu[-1]:.2f})")
print(f"   peak RSS           {statistics.median(rss):.0f} KiB ({rss[0]:.0f} .. {rss[-1]:.0f})")
for name, key in (("eigen alone", "eigen"), ("eigen_plain", "plain")):
    t, lo, hi = (float(kv[key + k]) for k in ("_s", "_lo", "_hi"))
    print(f"   {name:<18} {blocks / t:.0f} blocks/s ({blocks / hi:.0f} .. {blocks / lo:.0f}), {t:.3f} s")
print(f"   overhead ratio     {med / eig:.3f}  (whole-run wall time / eigen-alone time; target <= 1.25)")
print(f"   ... best runs      {wall[0] / float(kv['eigen_lo']):.3f}  (fastest whole run / fastest eigen pass)")
print(f"   solver speed-up    {plain / eig:.3f}  (eigen_plain time / eigen time; target >= 1.5)")
PY
