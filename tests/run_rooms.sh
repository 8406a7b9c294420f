#!/usr/bin/env bash
# The rooms of src/run include only the rooms below them: the engine
# (engine/, with deck/, report/ and analysis/ inside it) neither the program
# nor the library, the program not the library. Prints every include that
# points up.
#
#   tests/run_rooms.sh SRC_RUN_DIR
set -euo pipefail
run=${1:?usage: run_rooms.sh SRC_RUN_DIR}
up=0
check() {  # room folders, then the patterns they must not include
  local dirs=$1 banned=$2 hits
  for d in $dirs; do
    [[ -d $run/$d ]] || { echo "no folder $run/$d" >&2; exit 2; }
    if hits=$(grep -rnE "^#include \"run/($banned)/" "$run/$d"); then
      echo "$hits"
      up=1
    fi
  done
}
check "engine" "program|library"
check "program" "library"
# Nothing may lie beside the rooms, where no rule would see it.
for f in "$run"/*; do
  case $(basename "$f") in
    engine|program|library) ;;
    *) echo "outside the rooms: $f"; up=1 ;;
  esac
done
exit $up
