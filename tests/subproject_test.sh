#!/usr/bin/env bash
# Builds the consumer project with orbset's sources taken in by
# add_subdirectory, as a project that vendors orbset does, and runs it on
# the bundled deck.
#   subproject_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1
work=$2
fail() { echo "subproject_test: $*" >&2; exit 1; }
rm -rf "$work"
cmake -S "$src/tests/consumer" -B "$work" -DORBSET_SOURCE_DIR="$src" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="${CXX:-c++}" >"$work.log" 2>&1 || fail "the consumer did not configure: $(cat "$work.log")"
cmake --build "$work" --target consumer -j2 >"$work.log" 2>&1 || fail "the consumer did not build: $(cat "$work.log")"
out=$("$work/consumer" "$src/examples/ORBSET.DAT")
grep -qx 'BENZENE|-2.0000|normal' <<<"$out" || fail "benzene: $out"
rm -rf "$work" "$work.log"
echo "subproject_test: ok"
