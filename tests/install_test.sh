#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, builds a program of
# another project against it through find_package(orbset), runs it and the
# installed orbset on the bundled deck, and checks the Debian packages.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
# Environment: ORBSET_EXTRA_PROGRAMS (the companion programs built),
# ORBSET_PYTHON (the Python the module is built for, empty when it is not).
set -euo pipefail
build=$1
src=$2
version=$3
extra_programs=${ORBSET_EXTRA_PROGRAMS:-}
python=${ORBSET_PYTHON:-}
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

# The CMake package gives one target, orbset::orbset, and no compile flag.
cmake_dir="$tmp/prefix/lib/cmake/orbset"
[ -d "$cmake_dir" ] || cmake_dir=$(dirname "$(find "$tmp/prefix" -name orbsetConfig.cmake | head -1)")
targets=$(grep -ho 'add_library([^ ]*' "$cmake_dir"/*.cmake | sed 's/add_library(//' | sort -u | tr '\n' ' ')
[ "$targets" = "orbset::orbset " ] || fail "the package's targets are: $targets"
if grep -l -e '-ffp-contract' -e '-fno-math-errno' -e '-fno-fast-math' -e 'ORBSET_PORTABLE' "$cmake_dir"/*.cmake; then
  fail "the CMake package hands on the library's build flags"
fi

# A consumer project against the installed tree, built with its own flags
# (its CMakeLists.txt and default_flags.cpp check the target; its compile
# lines are checked here). Benzene's lowest level is -2 (in units of beta,
# alpha = 0) and butadiene's -(1 + sqrt 5)/2.
cmake -S "$src/tests/consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_CXX_COMPILER="${CXX:-c++}" >"$tmp/consumer.log" 2>&1 ||
  fail "the consumer did not configure: $(cat "$tmp/consumer.log")"
cmake --build "$tmp/consumer" >"$tmp/consumer.log" 2>&1 ||
  fail "the consumer did not build: $(cat "$tmp/consumer.log")"
commands="$tmp/consumer/compile_commands.json"
[ -s "$commands" ] || fail "the consumer wrote no compile_commands.json"
grep -q 'default_flags\.cpp' "$commands" || fail "the consumer's compile lines lack default_flags.cpp"
if grep -o -e '-ffp-contract[^ "]*' -e '-fno-math-errno' -e '-fno-fast-math' -e '-DORBSET_[A-Z_]*' "$commands"; then
  fail "the consumer's compile lines carry the library's flags"
fi
"$tmp/consumer/consumer" "$src/examples/ORBSET.DAT" >"$tmp/consumer.txt"
grep -qx 'BENZENE|-2.0000|normal' "$tmp/consumer.txt" || fail "benzene: $(cat "$tmp/consumer.txt")"
grep -qx 'BUTADIENE|-1.6180|normal' "$tmp/consumer.txt" || fail "butadiene: $(cat "$tmp/consumer.txt")"

# The Python module, where it is built: the five-line example works from
# the installed prefix.
if [ -n "$python" ]; then
  module=$(find "$tmp/prefix" -name 'orbset.cpython-*.so' | head -1)
  [ -n "$module" ] || fail "the Python module is not installed"
  out=$(cd "$tmp" && PYTHONPATH=$(dirname "$module") "$python" -c '
import numpy as np, orbset
h = np.zeros((6, 6))
for i in range(6): h[(i + 1) % 6, i] = h[i, (i + 1) % 6] = 1
r = orbset.solve(h, 6, "benzene")
print(r.end, f"{r.energies[0]:.4f}", r.homo, r.lumo)') || fail "the installed Python module failed"
  [ "$out" = "normal -2.0000 3 4" ] || fail "the installed Python module: $out"
fi

# The Debian packages: the programs, the library for development, and the
# Python module where it is built.
(cd "$build" && cpack -G DEB -B "$tmp/package" >/dev/null) || fail "cpack failed"
packages="orbset liborbset-dev"
[ -n "$python" ] && packages="$packages python3-orbset"
made=$(for deb in "$tmp"/package/*.deb; do dpkg-deb -f "$deb" Package; done | sort | tr '\n' ' ')
[ "$made" = "$(tr ' ' '\n' <<<"$packages" | sort | tr '\n' ' ')" ] || fail "the packages made: $made"

for pkg in $packages; do
  deb=$(ls "$tmp"/package/"${pkg}"_*.deb)
  dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$tmp/$pkg.list"
  package_version=$(dpkg-deb -f "$deb" Version)
  [[ $package_version == "$version"* ]] || fail "$pkg: version $package_version, not $version"
  # A maintainer with an address, a home page, and the copyright file.
  [[ $(dpkg-deb -f "$deb" Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "$pkg: Maintainer '$(dpkg-deb -f "$deb" Maintainer)'"
  [[ $(dpkg-deb -f "$deb" Maintainer) != *localhost* ]] || fail "$pkg: a Maintainer at localhost"
  [[ $(dpkg-deb -f "$deb" Homepage) =~ ^https?:// ]] || fail "$pkg: Homepage '$(dpkg-deb -f "$deb" Homepage)'"
  grep -qx "/usr/share/doc/$pkg/copyright" "$tmp/$pkg.list" || fail "$pkg lacks /usr/share/doc/$pkg/copyright"
  # Manual pages compressed, as Debian ships them.
  if grep -E '/man/man[0-9]/[^/]+$' "$tmp/$pkg.list" | grep -v '\.gz$'; then
    fail "$pkg: manual pages not compressed"
  fi
  mkdir "$tmp/$pkg"
  dpkg-deb -x "$deb" "$tmp/$pkg"
done

# The programs, stripped, with their manual pages and the documentation the
# README points to; nothing for development.
list="$tmp/orbset.list"
for want in /usr/bin/orbset /usr/share/man/man1/orbset.1.gz /usr/share/man/man5/orbset.5.gz \
            /usr/share/doc/orbset/README.md; do
  grep -qx "$want" "$list" || fail "orbset lacks $want"
done
for extra in $extra_programs; do
  grep -qx "/usr/bin/$extra" "$list" || fail "orbset lacks $extra"
  grep -qx "/usr/share/man/man1/$extra.1.gz" "$list" || fail "orbset lacks the man page of $extra"
  [ "$("$tmp/prefix/bin/$extra" --version)" = "$extra $version" ] || fail "$extra --version"
done
# No manual page of a program the package does not hold.
for page in $(grep -o '/man/man1/[^/]*\.1\.gz$' "$list" | sed 's|.*/||; s|\.1\.gz$||'); do
  grep -qx "/usr/bin/$page" "$list" || fail "orbset has the man page of $page but not $page"
done
for ref in $(grep -oE '(^|[^A-Za-z0-9_./-])(examples|docs)/[A-Za-z0-9_.-]+' "$src/README.md" |
             sed -E 's|^[^ed]*||' | sort -u); do
  grep -qx "/usr/share/doc/orbset/$ref" "$list" || fail "the README points to $ref, which orbset lacks"
done
for program in "$tmp"/orbset/usr/bin/*; do
  if readelf -S "$program" | grep -q -e '\.symtab' -e '\.debug_'; then
    fail "$(basename "$program") is not stripped"
  fi
done
if grep -E '^/usr/(include|lib)/.' "$list"; then
  fail "orbset holds files for development or the Python module"
fi
# Stripped, the program still names its functions in a trap's backtrace
# (they are in the dynamic symbol table): the same lines as the built
# program's, addresses aside.
mkdir "$tmp/trap-built" "$tmp/trap-packaged"
printf 'BIG\n  2  2\n   0.\n 1E30   0.\n' >"$tmp/trap-built/ORBSET.DAT"
cp "$tmp/trap-built/ORBSET.DAT" "$tmp/trap-packaged/"
(cd "$tmp/trap-built" && { "$build/orbset" 2>err && echo 0 >status || echo $? >status; } 2>/dev/null)
(cd "$tmp/trap-packaged" && { "$tmp/orbset/usr/bin/orbset" 2>err && echo 0 >status || echo $? >status; } 2>/dev/null)
[ "$(cat "$tmp/trap-packaged/status")" = 136 ] || fail "the packaged orbset did not end by SIGFPE on an overflow"
grep -q ' in orbset::' "$tmp/trap-packaged/err" || fail "the packaged orbset's backtrace names no function"
diff <(sed 's/0x[0-9a-f]*//' "$tmp/trap-built/err") <(sed 's/0x[0-9a-f]*//' "$tmp/trap-packaged/err") >&2 ||
  fail "the packaged orbset's backtrace differs from the built one's"

# The library: headers, one archive, the CMake package; no program.
list="$tmp/liborbset-dev.list"
for want in '/usr/include/orbset/block\.hpp' '/usr/include/orbset/deck\.hpp' '/usr/include/orbset/run\.hpp' \
            '/usr/lib/(.*/)?liborbset\.a' '/usr/lib/(.*/)?cmake/orbset/orbsetConfig\.cmake' \
            '/usr/lib/(.*/)?cmake/orbset/orbsetConfigVersion\.cmake' \
            '/usr/lib/(.*/)?cmake/orbset/orbsetTargets\.cmake'; do
  grep -qxE "$want" "$list" || fail "liborbset-dev lacks $want"
done
if grep -E '/bin/|/man/|liborbset_[a-z]+\.a$' "$list"; then
  fail "liborbset-dev holds programs, manual pages or the internal layers"
fi

# The Python module in a package of its own, in Debian's directory for
# modules, for the Python it is built for.
# The general solver's libraries, which it loads when it first runs and
# dpkg-shlibdeps cannot find.
if [ "${ORBSET_GENERAL:-0}" = 1 ]; then
  for pkg in orbset ${python:+python3-orbset}; do
    depends=$(dpkg-deb -f "$(ls "$tmp"/package/"${pkg}"_*.deb)" Depends)
    [[ $depends == *liblapacke* && $depends == *libopenblas0* ]] || fail "$pkg depends on: $depends"
  done
fi
if [ -n "$python" ]; then
  grep -qE '^/usr/lib/python3/dist-packages/orbset\.cpython-.*\.so$' "$tmp/python3-orbset.list" ||
    fail "python3-orbset lacks the module"
  depends=$(dpkg-deb -f "$(ls "$tmp"/package/python3-orbset_*.deb)" Depends)
  minor=$("$python" -c 'import sys; print(sys.version_info[1])')
  [[ $depends == *"python3 (>= 3.$minor)"* && $depends == *python3-numpy* ]] ||
    fail "python3-orbset depends on: $depends"
fi
echo "install_test: ok ($(cat "$tmp"/*.list | wc -l) entries in $(ls "$tmp"/package/*.deb | wc -l) packages)"
