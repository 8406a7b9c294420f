#!/usr/bin/env bash
# orbset-deck's throughput: molecules per second on rdkit-data's
# first_5K.smi repeated to 100,000 molecules, on one thread and on every CPU
# of the affinity mask, against the same typing in Python with RDKit
# (bench/deck_peer.py, single-threaded), all in one run and ROUNDS times
# (default 3) in turn, so that the ratios are taken seconds apart. As the
# yardstick of what the machine's other work leaves for parallel work, the
# input is also split into one part per CPU and run by as many one-thread
# processes at once: threads can at best match that. Then the
# peak memory on five times the input, and, where perf is installed, where
# the time of a one-thread run goes.
#
#   bench/deck-tool.sh [ROUNDS]
#
# Builds the default preset's orbset-deck first. The peer's deck is checked
# to be byte for byte orbset-deck's, so that both do the same work.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
data=/usr/share/RDKit/Data/NCI/first_5K.smi
py=/usr/bin/python3  # Debian's, with python3-rdkit
[ -r "$data" ] || { echo "no $data: run scripts/install-deps" >&2; exit 2; }

echo "== build (preset default, orbset-deck)"
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target orbset-deck >/dev/null
exe=$PWD/build/default/src/orbset-deck/orbset-deck

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{ for _ in $(seq 20); do cat "$data"; done; head -n 20 "$data"; } >"$tmp/100k.smi"
for _ in $(seq 5); do cat "$tmp/100k.smi"; done >"$tmp/500k.smi"
cpus=$(nproc)  # the CPUs of the affinity mask
split -n "l/$cpus" -d --additional-suffix=.smi "$tmp/100k.smi" "$tmp/part"
"$exe" --print-params van-catledge >"$tmp/vc.txt"
molecules=$(grep -c . "$tmp/100k.smi")

model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
echo "== machine: $model, $cpus CPUs in the affinity mask, $(uname -sr)"
echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine skews wall times)"
echo "== input: $molecules molecules ($data repeated)"

# Runs a command; prints "wall-seconds cpu-seconds peak-RSS-KiB".
measure() {
  local out=$1; shift
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -q -f "%U %S %M" -o "$tmp/time" "$@" >"$out" 2>"$tmp/err" || [ $? -eq 1 ]
  t1=$(date +%s%N)
  read -r user sys rss <"$tmp/time"
  echo "$(echo "scale=3; ($t1 - $t0) / 1000000000" | bc) $(echo "$user + $sys" | bc) $rss"
}

rate() { echo "scale=0; $molecules / $1" | bc; }

# One one-thread process per part, all at once; prints the wall seconds.
parts() {
  local t0 t1
  t0=$(date +%s%N)
  for p in "$tmp"/part*.smi; do "$exe" -j 1 -o "$p.dat" "$p" 2>/dev/null & done
  wait || true
  t1=$(date +%s%N)
  echo "scale=3; ($t1 - $t0) / 1000000000" | bc
}

printf '%-6s %-22s %9s %9s %11s %10s\n' round program wall-s cpu-s mol/s peak-KiB
for r in $(seq "$rounds"); do
  read -r w1 c1 m1 < <(measure "$tmp/one.dat" "$exe" -j 1 "$tmp/100k.smi")
  read -r wn cn mn < <(measure "$tmp/all.dat" "$exe" -j "$cpus" "$tmp/100k.smi")
  read -r wp cp mp < <(measure "$tmp/peer.dat" "$py" bench/deck_peer.py "$tmp/vc.txt" "$tmp/100k.smi")
  wq=$(parts)
  cmp -s "$tmp/one.dat" "$tmp/all.dat" || { echo "the decks of -j 1 and -j $cpus differ" >&2; exit 1; }
  cmp -s "$tmp/one.dat" "$tmp/peer.dat" || { echo "the peer's deck differs from orbset-deck's" >&2; exit 1; }
  printf '%-6s %-22s %9.2f %9.2f %11s %10s\n' "$r" "orbset-deck -j 1" "$w1" "$c1" "$(rate "$w1")" "$m1"
  printf '%-6s %-22s %9.2f %9.2f %11s %10s\n' "$r" "orbset-deck -j $cpus" "$wn" "$cn" "$(rate "$wn")" "$mn"
  printf '%-6s %-22s %9.2f %9.2f %11s %10s\n' "$r" "python peer" "$wp" "$cp" "$(rate "$wp")" "$mp"
  printf '%-6s %-22s %9.2f %9s %11s %10s\n' "$r" "$cpus processes, -j 1" "$wq" - "$(rate "$wq")" -
  printf '%-6s one thread / peer: %.2f by wall time, %.2f by CPU time; %d threads / one: %.2f by wall time (%d processes / one: %.2f)\n' \
    "$r" "$(echo "$wp / $w1" | bc -l)" "$(echo "$cp / $c1" | bc -l)" "$cpus" "$(echo "$w1 / $wn" | bc -l)" \
    "$cpus" "$(echo "$w1 / $wq" | bc -l)"
done

echo "== memory: peak RSS on 100,000 and 500,000 molecules, one thread and $cpus"
for j in 1 "$cpus"; do
  read -r _ _ small < <(measure /dev/null "$exe" -j "$j" "$tmp/100k.smi")
  read -r _ _ large < <(measure /dev/null "$exe" -j "$j" "$tmp/500k.smi")
  echo "-j $j: $small KiB / $large KiB"
done

if command -v perf >/dev/null; then
  echo "== where the time of a one-thread run on first_5K.smi goes (perf, inclusive)"
  perf record -q --call-graph dwarf,16384 -F 4000 -o "$tmp/perf.data" "$exe" -j 1 "$data" \
    >/dev/null 2>&1 || true
  perf report -i "$tmp/perf.data" --children --stdio 2>/dev/null |
    grep -E '^ +[0-9.]+%' |
    grep -E '\] (RDKit::SmilesToMol|RDKit::MolOps::sanitizeMol|RDKit::MolOps::fastFindRings|orbset::deck::find_pi_systems|orbset::deck::make_block|orbset::deck::write_block|RDKit::RWMol::~RWMol|orbset::deck::convert|orbset::deck::record_reader::next|orbset::deck::output::write)$' |
    awk '{printf "  %7s  %s\n", $1, $NF}' | sort -u -k2 | sort -rn
fi
