#!/usr/bin/env bash
# orbset-export with and without a map, on decks of 10,000 and 100,000
# blocks: the map is read in step with the deck, so its cost per block and
# the peak memory stay flat as the deck grows. Each round runs the four
# exports one after another, so that the ratios (with map / without) are
# taken seconds apart on a shared machine.
#
#   bench/export-map.sh [ROUNDS]    # default 3
#
# Builds the default preset's orbset-export first.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

echo "== build (preset default, orbset-export)"
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target orbset-export >/dev/null
exe=$PWD/build/default/src/orbset-export/orbset-export

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Butadiene blocks, each with the map line orbset-deck would write for it
# (title, order, electrons, centres with coordinates, and the matrix digest).
python3 - "$tmp" <<'PY'
import json, struct, sys
def digest(n, rows):
    h = 0xcbf29ce484222325
    data = struct.pack('<i', n) + b''.join(struct.pack('<f', v) for r in rows for v in r)
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & (2**64 - 1)
    return 'fnv1a64:%016x' % h
rows = [[0.0], [1.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0, 0.0]]
cards = '\n'.join(''.join('%5.1f' % v for v in r) for r in rows) + '\n'
for count in (10000, 100000):
    with open(f'{sys.argv[1]}/{count}.dat', 'w') as deck, open(f'{sys.argv[1]}/{count}.map', 'w') as m:
        for b in range(count):
            title = f'BUTADIENE {b + 1}'
            deck.write(f'{title}\n  4  4\n{cards}')
            m.write(json.dumps({'title': title, 'order': 4, 'digest': digest(4, rows),
                                'centres': [{'element': 'C', 'electrons': 1, 'xy': [1.3 * i, 0.75 * (i % 2)]}
                                            for i in range(4)],
                                'electrons': 4}) + '\n')
PY

run() {  # label, then the arguments: prints "seconds peak-KiB"
  /usr/bin/time -f '%e %M' -o "$tmp/t" "$exe" "$@" --json "$tmp/out.jsonl" >/dev/null 2>&1
  cat "$tmp/t"
}
echo "== $(nproc) CPUs, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-8s %10s %10s %10s %10s %8s\n' round blocks plain_s map_s plain_KiB map_KiB ratio
for r in $(seq "$rounds"); do
  for count in 10000 100000; do
    read -r ps pm < <(run "$tmp/$count.dat")
    read -r ms mm < <(run --map "$tmp/$count.map" "$tmp/$count.dat")
    printf '%-6s %-8s %10s %10s %10s %10s %8.2f\n' "$r" "$count" "$ps" "$ms" "$pm" "$mm" \
      "$(echo "$ms / $ps" | bc -l)"
  done
done
echo "ratio: time with the map / without, same deck, same round; it should not grow with the deck."
