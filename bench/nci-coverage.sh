#!/bin/sh
# How many molecules of the NCI first_5K set (Debian's rdkit-data) that have
# a pi system orbset-deck skips for a missing parameter, in each built-in
# set, and which parameters they miss.
#
#   bench/nci-coverage.sh [ORBSET-DECK [SMILES-FILE]]
#
# A molecule "has a pi system" unless it is skipped for having no pi centre
# or as an invalid structure. Exit status 1 when the default set
# (van-catledge) skips more than 1 % of those for a missing parameter; the
# Streitwieser figure is printed for information (the book has no k between
# two heteroatoms, see nci-coverage.md).
set -eu
deck=${1:-build/default/src/orbset-deck/orbset-deck}
smiles=${2:-/usr/share/RDKit/Data/NCI/first_5K.smi}
[ -r "$smiles" ] || { echo "nci-coverage: $smiles: not readable (apt-get install rdkit-data)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for set in van-catledge streitwieser; do
  "$deck" -p "$set" -o /dev/null "$smiles" 2>"$tmp/err" || true
  read_=$(sed -n 's/^orbset-deck: \([0-9]*\) molecules read.*/\1/p' "$tmp/err")
  none=$(grep -c 'skipped: no pi centre' "$tmp/err" || true)
  invalid=$(grep -c 'skipped: invalid ' "$tmp/err" || true)
  grep -E 'skipped: no (parameter|k) for' "$tmp/err" |
    sed -E 's/.*skipped: //; s/ \(atoms? [0-9]+( and [0-9]+)?(, [A-Za-z]+)?\)//' >"$tmp/missing" || true
  missing=$(wc -l <"$tmp/missing")
  with_pi=$((read_ - none - invalid))
  echo "$set: $read_ molecules, $with_pi with a pi system, $missing skipped for a missing parameter" \
       "($(awk -v m="$missing" -v n="$with_pi" 'BEGIN { printf "%.2f", 100 * m / n }') %)"
  sort "$tmp/missing" | uniq -c | sort -rn | sed 's/^/  /'
  [ "$set" != van-catledge ] || [ $((missing * 100)) -le "$with_pi" ] || status=1
done
exit $status
