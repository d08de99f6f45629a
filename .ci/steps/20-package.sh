#!/usr/bin/env bash
# Install, package and use: the manual pages linted and rendered; the package build installed
# into a scratch prefix, the consumer project and the README's library example built against
# that tree (through the CMake package and through pkg-config) and run; both .deb files built
# with CPack, checked by lintian, unpacked into a scratch root and used from there; and a shared
# build of the library: its tests, its exported symbols, and the consumer against it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
# dpkg-dev and file: CPack works out the package's dependencies with dpkg-shlibdeps.
ci_install cmake g++ make pkg-config dpkg-dev file mandoc groff-base man-db lintian binutils \
  libgtest-dev libgmock-dev

build=build/package
shared=build/ci-shared
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
flags="-Wall -Wextra -Wpedantic -Werror"
examples="examples/keys.vor examples/spring.vor"
expected=tests/consumer/expected/keys.txt

echo "-- manual pages"
for page in man/*.[13]; do
  mandoc -T lint -W warning "$page"
  # man formats with groff, which reports warnings without failing: any message is a failure.
  groff_messages=$(groff -ww -z -k -t -man -Tutf8 "$page" 2>&1)
  [ -z "$groff_messages" ] || { printf '%s: %s\n' "$page" "$groff_messages"; exit 1; }
done

echo "-- package build"
rm -rf "$build"
cmake --preset package >/dev/null
cmake --build --preset package -j4 >/dev/null
sh tests/man/render.sh "$build/vorahead"

# uses_tree ROOT PREFIX [RUN_PREFIX]: the tool and the library installed under PREFIX (inside
# ROOT) work; RUN_PREFIX is where a shared library is found at run time.
uses_tree() {
  local root=$1 prefix=$2 pcdir status=0
  # The installed tool gives the listing and the usage text the end-to-end cases expect.
  (cd tests/data && "$prefix/bin/vorahead" mixed.vor order.vor) | cmp - tests/e2e/expected/two.out
  "$prefix/bin/vorahead" >"$root/out" 2>"$root/err" </dev/null || status=$?
  [ "$status" = 1 ] && [ ! -s "$root/out" ] && cmp "$root/err" tests/e2e/expected/noargs.err
  gzip -t "$prefix/share/man/man1/vorahead.1.gz" "$prefix/share/man/man3/vorahead.3.gz"

  CXXFLAGS=$flags cmake -S tests/consumer -B "$root/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
    >/dev/null
  cmake --build "$root/consumer" >/dev/null
  # shellcheck disable=SC2086  # two file names
  "$root/consumer/list_keys" $examples | diff -u "$expected" -
  if "$root/consumer/list_keys" examples/missing.vor 2>/dev/null; then
    echo "list_keys listed a missing file"; return 1
  fi
  # The caller-owned store, fed standard input in pieces.
  "$root/consumer/keys_from_stdin" <examples/spring.vor | diff -u tests/consumer/expected/stdin.txt -

  pcdir=$(dirname "$(find "$prefix" -name vorahead.pc)")
  # shellcheck disable=SC2046,SC2086  # pkg-config prints words
  g++ -std=c++11 $flags -o "$root/readme_example" "$root/readme_example.cpp" \
    $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs vorahead)
  # shellcheck disable=SC2086
  LD_LIBRARY_PATH=${3:-} "$root/readme_example" $examples | diff -u "$expected" -
}

# The README's library examples are the consumer's sources, word for word.
#   readme_example N: the Nth C++ block of the section
readme_example() {
  awk -v want="$1" '/^## Using the library/ { inside = 1 } /^## / && !/Using the library/ { inside = 0 }
       inside && /^```cpp/ { ++n; code = (n == want); next }
       code && /^```/ { exit } code { print }' README.md
}
readme_example 1 >"$scratch/example.cpp"
diff -u tests/consumer/list_keys.cpp "$scratch/example.cpp"
readme_example 2 >"$scratch/example2.cpp"
diff -u tests/consumer/keys_from_stdin.cpp "$scratch/example2.cpp"

echo "-- installed tree"
mkdir "$scratch/install"
cmake --install "$build" --prefix "$scratch/install/prefix" >/dev/null
cp "$scratch/example.cpp" "$scratch/install/readme_example.cpp"
uses_tree "$scratch/install" "$scratch/install/prefix"

echo "-- Debian packages"
(cd "$build" && cpack) >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
tools_deb=$(ls "$build"/vorahead_*.deb)
dev_deb=$(ls "$build"/libvorahead-dev_*.deb)
# Any error or warning fails; information tags are shown.
lint_status=0
lint=$(lintian --fail-on error,warning --display-info "$tools_deb" "$dev_deb" 2>&1) || lint_status=$?
printf '%s\n' "$lint" | grep -v '^running with root privileges' || true
[ "$lint_status" = 0 ] || { echo "lintian found errors or warnings"; exit 1; }
# The tools need nothing of the library package.
if dpkg-deb -f "$tools_deb" Depends | grep -q vorahead; then
  echo "vorahead depends on the library package"; exit 1
fi
mkdir -p "$scratch/tools"
dpkg-deb -x "$tools_deb" "$scratch/tools/root"
(cd tests/data && "$scratch/tools/root/usr/bin/vorahead" mixed.vor order.vor) |
  cmp - tests/e2e/expected/two.out
mkdir "$scratch/deb"
dpkg-deb -x "$tools_deb" "$scratch/deb/root"
dpkg-deb -x "$dev_deb" "$scratch/deb/root"
cp "$scratch/example.cpp" "$scratch/deb/readme_example.cpp"
uses_tree "$scratch/deb" "$scratch/deb/root/usr"
echo "packages: $tools_deb $dev_deb"

echo "-- shared library"
rm -rf "$shared"
cmake -S . -B "$shared" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON >/dev/null
cmake --build "$shared" -j4 >/dev/null
# The tests and fuzz replays reach the module's internals, which the shared library hides.
ctest --test-dir "$shared" -j4 --output-on-failure >"$scratch/ctest.log" ||
  { cat "$scratch/ctest.log"; exit 1; }
grep 'tests passed' "$scratch/ctest.log"
mkdir "$scratch/shared"
cmake --install "$shared" --prefix "$scratch/shared/prefix" >/dev/null
library=$(find "$scratch/shared/prefix" -name 'libvorahead.so.*.*.*')
soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
echo "SONAME $soname"
[ -n "$soname" ] && [ -e "$(dirname "$library")/$soname" ]
# Only the interface of <vorahead/header.h> is exported.
exported=$(nm -D --defined-only -C "$library" | awk '{ print $3 }' | sed 's/(.*//')
others=$(printf '%s\n' "$exported" | grep -v '^header_' || true)
[ -n "$exported" ] && [ -z "$others" ] || { echo "exported beyond header_*: $others"; exit 1; }
echo "exported: $(printf '%s\n' "$exported" | sort | tr '\n' ' ')"
cp "$scratch/example.cpp" "$scratch/shared/readme_example.cpp"
uses_tree "$scratch/shared" "$scratch/shared/prefix" "$(dirname "$library")"
# The consumer runs against the shared library, not a copy linked into it.
ldd "$scratch/shared/consumer/list_keys" | grep -q "$soname => $(dirname "$library")/"
