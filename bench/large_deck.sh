#!/usr/bin/env bash
# Peak memory and wall time of orbset on a deck of about 200 MB and on one ten
# times smaller. Both decks are generated at run time in a temporary
# directory and removed afterwards; nothing here is kept.
#
#   bench/large_deck.sh [path/to/orbset] [megabytes]
#
# The binary defaults to build/default/orbset (the release build), the large
# deck to 200 MB. The figures go to standard output as a Markdown table.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/default/orbset}
big_mb=${2:-200}
if [ ! -x "$exe" ]; then
  echo "no orbset at $exe: build it first (cmake --preset default && cmake --build --preset default)" >&2
  exit 1
fi
exe=$(realpath "$exe")
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orbset-large-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# A chunk of 100 blocks of order 20, each a ring of 20 centres bonded with 1
# plus one cross bond, and one heteroatom of its own: the largest blocks the
# program takes, all within its limits, with finite values and no two blocks
# alike within the chunk. Decks are whole chunks repeated, so every deck is
# valid and ends after a complete block.
awk 'BEGIN {
  for (b = 1; b <= 100; b++) {
    printf "LARGE DECK BLOCK %03d: RING OF 20 WITH A CROSS BOND AND ONE HETEROATOM\n", b
    printf " 20%3d\n", 18 + b % 5
    het = 1 + b % 20; cross = 3 + b % 15
    for (i = 1; i <= 20; i++) {
      line = ""
      for (j = 1; j <= i; j++) {
        v = "   0."
        if (j == i) v = (i == het) ? sprintf("%5.2f", 0.25 + (b % 4) * 0.25) : "   0."
        else if (j == i - 1 || (i == 20 && j == 1) || (i == cross + 2 && j == cross)) v = "   1."
        line = line v
      }
      print line
    }
  }
}' > "$tmp/chunk"

chunk_bytes=$(stat -c %s "$tmp/chunk")

# Makes a deck of about $1 MB in directory $2.
make_deck() {
  local reps=$(( ($1 * 1000000 + chunk_bytes - 1) / chunk_bytes ))
  mkdir -p "$2"
  for ((r = 0; r < reps; r++)); do cat "$tmp/chunk"; done > "$2/ORBSET.DAT"
}

# Runs orbset in directory $1 and prints a table row.
measure() {
  local dir=$1 deck_bytes report_bytes status=0
  deck_bytes=$(stat -c %s "$dir/ORBSET.DAT")
  (cd "$dir" && /usr/bin/time -v -o time.txt "$exe") 2> "$dir/stderr.txt" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$dir/stderr.txt" ]; then
    echo "run in $dir ended with status $status:" >&2
    cat "$dir/stderr.txt" >&2
    exit 1
  fi
  if ! tail -c 28 "$dir/ORBSET.OUT" | cmp -s - <(printf '     THAT'"'"'S YER LOT, MATE!\r\n'); then
    echo "report in $dir does not end with the closing line" >&2
    exit 1
  fi
  report_bytes=$(stat -c %s "$dir/ORBSET.OUT")
  rm -f "$dir/ORBSET.OUT"
  local rss wall blocks
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$dir/time.txt")
  blocks=$(( deck_bytes / chunk_bytes * 100 ))
  awk -v d="$deck_bytes" -v b="$blocks" -v r="$report_bytes" -v k="$rss" -v w="$wall" \
    'BEGIN { printf "| %.1f MB | %d | %.1f MB | %d KiB | %s |\n", d / 1e6, b, r / 1e6, k, w }'
}

small_mb=$(( big_mb / 10 ))
make_deck "$small_mb" "$tmp/small"
make_deck "$big_mb" "$tmp/big"

echo "| deck | blocks | report | peak RSS | wall time (m:ss) |"
echo "|---|---|---|---|---|"
measure "$tmp/small"
rm -f "$tmp/small/ORBSET.DAT"
measure "$tmp/big"
