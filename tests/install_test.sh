#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, builds a program of
# another project against it through find_package(orbset), runs it and the
# installed orbset on the bundled deck, and lists the Debian package.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
src=$2
version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null

# The installed program makes the report the build's program makes.
mkdir "$tmp/installed" "$tmp/built"
cp "$src/examples/ORBSET.DAT" "$tmp/installed/"
cp "$src/examples/ORBSET.DAT" "$tmp/built/"
(cd "$tmp/installed" && "$tmp/prefix/bin/orbset") || fail "the installed orbset failed"
(cd "$tmp/built" && "$build/orbset") || fail "the built orbset failed"
cmp -s "$tmp/installed/ORBSET.OUT" "$tmp/built/ORBSET.OUT" || fail "reports differ"

# A consumer project against the installed tree. Benzene's lowest level is
# -2 (in units of beta, alpha = 0) and butadiene's -(1 + sqrt 5)/2.
cmake -S "$src/tests/consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_CXX_COMPILER="${CXX:-c++}" >/dev/null || fail "the consumer did not configure"
cmake --build "$tmp/consumer" >/dev/null || fail "the consumer did not build"
"$tmp/consumer/consumer" "$src/examples/ORBSET.DAT" >"$tmp/consumer.txt"
grep -qx 'BENZENE|-2.0000|normal' "$tmp/consumer.txt" || fail "benzene: $(cat "$tmp/consumer.txt")"
grep -qx 'BUTADIENE|-1.6180|normal' "$tmp/consumer.txt" || fail "butadiene: $(cat "$tmp/consumer.txt")"

# The Python module, where it is built: the five-line example works from
# the installed prefix.
if [ -n "${ORBSET_PYTHON:-}" ]; then
  module=$(find "$tmp/prefix" -name 'orbset.cpython-*.so' | head -1)
  [ -n "$module" ] || fail "the Python module is not installed"
  out=$(cd "$tmp" && PYTHONPATH=$(dirname "$module") "$ORBSET_PYTHON" -c '
import numpy as np, orbset
h = np.zeros((6, 6))
for i in range(6): h[(i + 1) % 6, i] = h[i, (i + 1) % 6] = 1
r = orbset.solve(h, 6, "benzene")
print(r.end, f"{r.energies[0]:.4f}", r.homo, r.lumo)') || fail "the installed Python module failed"
  [ "$out" = "normal -2.0000 3 4" ] || fail "the installed Python module: $out"
fi

# The Debian package holds the programs, the man pages, the headers, the
# libraries and the CMake package.
(cd "$build" && cpack -G DEB -B "$tmp/package" >/dev/null) || fail "cpack failed"
deb=$(ls "$tmp"/package/*.deb)
dpkg-deb -c "$deb" | awk '{print $NF}' >"$tmp/list"
for want in '/bin/orbset$' '/man/man1/orbset\.1' '/man/man5/orbset\.5' \
            '/include/orbset/block\.hpp$' '/include/orbset/deck\.hpp$' '/include/orbset/run\.hpp$' \
            '/liborbset_run\.a$' '/liborbset_kernels\.a$' '/liborbset_common\.a$' \
            '/cmake/orbset/orbsetConfig\.cmake$' '/cmake/orbset/orbsetTargets\.cmake$'; do
  grep -q "$want" "$tmp/list" || fail "the package lacks $want"
done
if [ -n "${ORBSET_PYTHON:-}" ]; then
  grep -q '/dist-packages/orbset\.cpython-.*\.so$' "$tmp/list" || fail "the package lacks the Python module"
fi
for extra in $ORBSET_EXTRA_PROGRAMS; do
  grep -q "/bin/$extra\$" "$tmp/list" || fail "the package lacks $extra"
  grep -q "/man/man1/$extra\.1" "$tmp/list" || fail "the package lacks the man page of $extra"
  [ "$("$tmp/prefix/bin/$extra" --version)" = "$extra $version" ] || fail "$extra --version"
done
# No manual page of a program the package does not hold.
for page in $(grep -o '/man/man1/[^/]*\.1' "$tmp/list" | sed 's|.*/||; s|\.1$||'); do
  grep -q "/bin/$page\$" "$tmp/list" || fail "the package has the man page of $page but not $page"
done
package_version=$(dpkg-deb -f "$deb" Version)
[[ $package_version == "$version"* ]] || fail "package version $package_version, not $version"
echo "install_test: ok ($(wc -l <"$tmp/list") entries in $(basename "$deb"))"
