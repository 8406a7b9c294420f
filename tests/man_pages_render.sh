#!/bin/sh
# Renders every manual page with all groff warnings on; any warning, or a
# directory without pages, fails the test.
groff=$1
dir=$2
count=0
status=0
for page in "$dir"/*.[15]; do
  [ -e "$page" ] || continue
  count=$((count + 1))
  out=$("$groff" -man -ww -Tutf8 "$page" 2>&1 >/dev/null)
  if [ -n "$out" ]; then
    echo "$page:"
    echo "$out"
    status=1
  fi
done
if [ "$count" -lt 3 ]; then
  echo "expected the manual pages orbset.1, orbset.5 and orbset-check.1 in $dir, found $count"
  status=1
fi
exit $status
