#!/usr/bin/env bash
# The whole-run benchmark: builds the bench preset, generates a deck of
# 20,000 blocks with a fixed seed, and RUNS times (default 5, after one
# untimed warm-up run) runs orbset on it and then times the eigen-solver alone
# on the same deck (bench/deck_eigen, one pass of the product solver and one
# of the plain baseline). Prints the median and spread of the wall time,
# blocks per second and peak RSS, and the overhead ratio (whole run / solver
# alone) and the solver speed-up (baseline / product), each as the median of
# the ratios within a round (figures taken seconds apart, so a slow drift of
# the machine's speed cancels) and as the ratio of the fastest figures
# (bursts of other work only ever add time).
#
#
# With --compare it times two builds of orbset instead, side by side on the
# same deck: after one untimed run of each, RUNS rounds (default 9) of one
# whole run of each, A then B in odd rounds and B then A in even ones, so
# that neither build always runs first. Prints every round and the medians
# of both, and the ratio B/A as the median of the ratios within a round and
# as the ratio of the fastest runs. Nothing is built in this mode.
#
#   bench/run-whole.sh [RUNS]
#   bench/run-whole.sh --compare EXE_A EXE_B [RUNS]
set -euo pipefail
exe_a=
exe_b=
if [[ ${1:-} == --compare ]]; then
  [[ $# -ge 3 ]] || { echo "usage: bench/run-whole.sh --compare EXE_A EXE_B [RUNS]" >&2; exit 2; }
  exe_a=$(realpath "$2")
  exe_b=$(realpath "$3")
  [[ -x $exe_a && -x $exe_b ]] || { echo "run-whole.sh: $2 and $3 must be executables" >&2; exit 2; }
  shift 3
  runs=${1:-9}
else
  runs=${1:-5}
fi
cd "$(dirname "$0")/.."
blocks=20000
seed=1
jobs=$(nproc 2>/dev/null || echo 2)

if [[ -z $exe_a ]]; then
  echo "== build (preset bench)"
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j"$jobs" >/dev/null
fi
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

# One run of $exe in $tmp; prints "wall-seconds peak-RSS-KiB user-seconds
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

if [[ -n $exe_a ]]; then
  echo "== A: $exe_a"
  echo "== B: $exe_b"
  : >"$tmp/a.txt"
  : >"$tmp/b.txt"
  # The warm-up of each (page cache, first creation of the report), which
  # also tells whether both write the same report.
  exe=$exe_a one_run >/dev/null
  mv "$tmp/ORBSET.OUT" "$tmp/a.out"
  exe=$exe_b one_run >/dev/null
  cmp -s "$tmp/a.out" "$tmp/ORBSET.OUT" ||
    echo "   (the two reports differ: scripts/compare-outputs says where)"
  rm -f "$tmp/a.out"
  echo "== rounds: one whole run of each, the order alternating"
  for ((k = 1; k <= runs; k++)); do
    if ((k % 2)); then
      exe=$exe_a one_run >>"$tmp/a.txt"
      exe=$exe_b one_run >>"$tmp/b.txt"
    else
      exe=$exe_b one_run >>"$tmp/b.txt"
      exe=$exe_a one_run >>"$tmp/a.txt"
    fi
    paste -d' ' <(tail -1 "$tmp/a.txt") <(tail -1 "$tmp/b.txt") |
      awk -v k="$k" -v first="$( ((k % 2)) && echo A || echo B)" \
        '{printf "   round %d (%s first): A %.3f s (%d KiB), B %.3f s (%d KiB), B/A %.3f\n", k, first, $1, $2, $5, $6, $5 / $1}'
  done
  echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 - "$tmp/a.txt" "$tmp/b.txt" "$blocks" <<'PY'
import statistics, sys
a = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
b = [tuple(map(float, line.split())) for line in open(sys.argv[2])]
blocks = int(sys.argv[3])
def line(name, xs, unit, fmt):
    ys = sorted(xs)
    print(f"   {name:<22} {fmt.format(statistics.median(ys))}{unit} ({fmt.format(ys[0])} .. {fmt.format(ys[-1])})")
print("== summary (median, spread min..max)")
for name, r in (("A", a), ("B", b)):
    line(f"{name} whole run", [x[0] for x in r], " s", "{:.3f}")
    line(f"{name} whole-run blocks/s", [blocks / x[0] for x in r], "", "{:.0f}")
    line(f"{name} peak RSS", [x[1] for x in r], " KiB", "{:.0f}")
line("ratio B/A per round", [y[0] / x[0] for x, y in zip(a, b)], "", "{:.3f}")
print(f"   ratio of medians       {statistics.median(y[0] for y in b) / statistics.median(x[0] for x in a):.3f}")
# Noise only ever adds time to a run of fixed work, so the fastest runs are
# the least disturbed ones.
print(f"   ratio of fastest runs  {min(y[0] for y in b) / min(x[0] for x in a):.3f}")
PY
  exit 0
fi

one_run >/dev/null  # warm-up: page cache, first creation of the report
: >"$tmp/runs.txt"
: >"$tmp/eigen.txt"
echo "== rounds: a whole run, then the solvers alone (deck_eigen checks that both agree bit for bit)"
for ((k = 1; k <= runs; k++)); do
  one_run >>"$tmp/runs.txt"
  "$deck_eigen" "$tmp/ORBSET.DAT" 1 | tail -1 >>"$tmp/eigen.txt"
  paste -d' ' <(tail -1 "$tmp/runs.txt") <(tail -1 "$tmp/eigen.txt" | tr ' ' '\n' | sed -n 's/^eigen_s=//p;s/^plain_s=//p' | paste -sd' ') |
    awk -v k="$k" '{printf "   round %d: whole run %.3f s wall (%.2f s user+sys, %d KiB peak RSS); eigen %.3f s, eigen_plain %.3f s\n", k, $1, $3 + $4, $2, $5, $6}'
done
echo "   report: $(wc -c <"$tmp/ORBSET.OUT") bytes"

echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$tmp/runs.txt" "$tmp/eigen.txt" "$blocks" <<'PY'
import statistics, sys
runs = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
eig = [dict(f.split("=") for f in line.split()) for line in open(sys.argv[2])]
blocks = int(sys.argv[3])
wall = [r[0] for r in runs]
cpu = [r[2] + r[3] for r in runs]
rss = [r[1] for r in runs]
e = [float(kv["eigen_s"]) for kv in eig]
p = [float(kv["plain_s"]) for kv in eig]
over = [w / x for w, x in zip(wall, e)]
speed = [y / x for y, x in zip(p, e)]
def line(name, xs, unit, fmt):
    ys = sorted(xs)
    print(f"   {name:<18} {fmt.format(statistics.median(ys))}{unit} ({fmt.format(ys[0])} .. {fmt.format(ys[-1])})")
print("== summary (median, spread min..max)")
line("whole run", wall, " s", "{:.3f}")
line("whole-run blocks/s", [blocks / w for w in wall], "", "{:.0f}")
line("whole run CPU", cpu, " s user+sys", "{:.2f}")
line("peak RSS", rss, " KiB", "{:.0f}")
line("eigen alone", e, " s", "{:.3f}")
line("eigen_plain", p, " s", "{:.3f}")
line("overhead ratio", over, "  (whole run / eigen alone, per round; target <= 1.25)", "{:.3f}")
line("solver speed-up", speed, "  (eigen_plain / eigen, per round; target >= 1.5)", "{:.3f}")
# Noise only ever adds time to a run of fixed work, so the fastest figures
# are the least disturbed ones.
print(f"   fastest figures    overhead {min(wall) / min(e):.3f}, speed-up {min(p) / min(e):.3f}"
      "  (fastest whole run / fastest eigen pass, fastest eigen_plain pass / fastest eigen pass)")
PY
