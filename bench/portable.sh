#!/usr/bin/env bash
# The software extended arithmetic against the x87 unit: builds orbset in
# the default preset (x87, with its fast forms where the processor has
# them) and in the portable preset (the software form), and times whole
# runs of both side by side on one processor (bench/run-whole.sh --compare,
# pinned to the first processor this script may use, so that neither run
# goes parallel), on the generated deck of 20,000 blocks.
#
#   bench/portable.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
echo "== build (presets default and portable, orbset only)"
for preset in default portable; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target orbset -j2 >/dev/null
done
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
echo "== on processor $cpu alone; A is the x87 build, B the portable one"
exec taskset -c "$cpu" bench/run-whole.sh --compare build/default/orbset build/portable/orbset "$runs"
