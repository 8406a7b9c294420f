#!/usr/bin/env bash
# The general solver on the 1,056-centre flake against numpy.linalg.eigh of
# the same matrix alone, side by side: ROUNDS rounds (default 5), each
# taking the best of 3 calls of both, the order switched every round; then
# the median of the per-round ratios (numpy / ours). numpy is Debian's,
# on the same LAPACK (the liblapack.so.3 alternative, OpenBLAS here).
# Builds the bench preset into build/bench first.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
cmake --preset bench >/dev/null
cmake --build --preset bench --target general_flake -j"$(nproc)" >/dev/null
exe=build/bench/bench/general_flake
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$exe" 1 --write "$tmp/flake.f64" >/dev/null
numpy_time() {
  /usr/bin/python3 - "$tmp/flake.f64" <<'PY'
import sys, time, numpy as np
h = np.fromfile(sys.argv[1]).reshape(1056, 1056)
best = min((lambda t: (np.linalg.eigh(h), time.perf_counter() - t)[1])(time.perf_counter()) for _ in range(3))
print("%.4f" % best)
PY
}
echo "LAPACK: $(readlink -f /usr/lib/x86_64-linux-gnu/liblapack.so.3)"
ratios=()
for r in $(seq 1 "$rounds"); do
  if (( r % 2 )); then ours=$("$exe" 3); theirs=$(numpy_time); else theirs=$(numpy_time); ours=$("$exe" 3); fi
  ratio=$(python3 -c "print('%.2f' % ($theirs / $ours))")
  ratios+=("$ratio")
  echo "round $r: solve_general ${ours} s, numpy.linalg.eigh ${theirs} s, ratio ${ratio}"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{a[NR]=$1} END {print "median ratio (numpy / solve_general): " a[int((NR+1)/2)]}'
