#!/usr/bin/env bash
# The picture of the 1,056-centre flake beside its solution: bench/
# picture_flake draws it and solves it ROUNDS times (default 5) in one run
# and prints the best of each and their ratio. Builds the bench preset into
# build/bench first, with the companions (the drawing is orbset-export's).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
cmake --preset bench -DORBSET_COMPANIONS=ON >/dev/null
cmake --build --preset bench --target picture_flake -j"$(nproc)" >/dev/null
build/bench/bench/picture_flake "$rounds"
