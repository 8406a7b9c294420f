#!/usr/bin/env bash
# orbset-export straight from structures, two figures side by side:
#
# 1. Memory flat in the input: the NCI first_5K SMILES set (RDKit's data)
#    once and ten times over (5,000 and 50,000 molecules), peak RSS and wall
#    time of each; one molecule is held at a time, so the peak should not
#    grow with the input.
# 2. The 1,056-centre benzenoid flake (the honeycomb as a brick wall of 32
#    rows of 33) read from an SD file, typed, solved and written as JSON,
#    against numpy.linalg.eigh of the same matrix alone, on the same LAPACK
#    (the liblapack.so.3 alternative): ROUNDS rounds, the order switched
#    every round, and the median of the per-round ratios (numpy / ours).
#
#   bench/export-structures.sh [ROUNDS]    # default 5
#
# Builds the default preset's orbset-export first.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
nci=$(find /usr/share/RDKit /usr/share/rdkit /usr/lib/python3/dist-packages/rdkit -name first_5K.smi 2>/dev/null | head -1 || true)
[ -n "$nci" ] || { echo "needs RDKit's data (first_5K.smi)" >&2; exit 2; }

echo "== build (preset default, orbset-export)"
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target orbset-export >/dev/null
exe=$PWD/build/default/src/orbset-export/orbset-export

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$nci" "$tmp/5000.smi"
for _ in $(seq 10); do cat "$nci"; done > "$tmp/50000.smi"
/usr/bin/python3 - "$tmp" <<'PY'
import sys
import numpy as np
from rdkit import Chem
rows, cols = 32, 33
n = rows * cols
m = Chem.RWMol()
h = np.zeros((n, n))
for _ in range(n):
    a = Chem.Atom(6)
    a.SetIsAromatic(True)
    m.AddAtom(a)
for i in range(rows):
    for j in range(cols):
        c = i * cols + j
        for d in ([c + 1] if j + 1 < cols else []) + ([c + cols] if i + 1 < rows and (i + j) % 2 == 0 else []):
            m.AddBond(c, d, Chem.BondType.AROMATIC)
            h[c, d] = h[d, c] = 1.0
mol = m.GetMol()
Chem.SanitizeMol(mol)
mol.SetProp("_Name", "flake")
w = Chem.SDWriter(sys.argv[1] + "/flake.sdf")
w.write(mol)
w.close()
h.tofile(sys.argv[1] + "/flake.f64")
PY

echo "== $(nproc) CPUs, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== memory: one molecule at a time"
printf '%-10s %10s %12s\n' molecules seconds peak_KiB
for count in 5000 50000; do
  # Status 1: some molecules of the set are skipped, each with its record.
  /usr/bin/time -f '%e %M' -o "$tmp/t" "$exe" "$tmp/$count.smi" >/dev/null 2>&1 || true
  read -r s k < <(tail -1 "$tmp/t")
  printf '%-10s %10s %12s\n' "$count" "$s" "$k"
done

echo "== the flake end to end against numpy.linalg.eigh alone"
echo "LAPACK: $(readlink -f /usr/lib/x86_64-linux-gnu/liblapack.so.3)"
# The whole process, from its start to its exit, on the clock numpy's
# figure is taken on (time's 10 ms steps are too coarse for a run of 0.1 s).
ours_time() {
  /usr/bin/python3 - "$exe" "$tmp/flake.sdf" "$tmp/flake.jsonl" <<'PY'
import resource, subprocess, sys, time
with open(sys.argv[3], "wb") as out:
    t = time.perf_counter()
    subprocess.run([sys.argv[1], sys.argv[2]], stdout=out, check=True)
    wall = time.perf_counter() - t
    use = resource.getrusage(resource.RUSAGE_CHILDREN)
    print("%.4f %.3f" % (wall, use.ru_utime + use.ru_stime))
PY
}
numpy_time() {
  /usr/bin/python3 - "$tmp/flake.f64" <<'PY'
import sys, time, numpy as np
h = np.fromfile(sys.argv[1]).reshape(1056, 1056)
t = time.perf_counter()
np.linalg.eigh(h)
print("%.4f" % (time.perf_counter() - t))
PY
}
ratios=()
for r in $(seq "$rounds"); do
  if (( r % 2 )); then read -r ours cpu < <(ours_time); theirs=$(numpy_time); else theirs=$(numpy_time); read -r ours cpu < <(ours_time); fi
  ratio=$(python3 -c "print('%.2f' % ($theirs / $ours))")
  ratios+=("$ratio")
  echo "round $r: orbset-export ${ours} s (${cpu} CPU-s), numpy.linalg.eigh ${theirs} s, ratio ${ratio}"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{a[NR]=$1} END {print "median ratio (numpy / orbset-export end to end): " a[int((NR+1)/2)]}'
