#!/usr/bin/env bash
# Install, package and use: a release build installed into a scratch prefix, the consumer
# project and the README's library example built against that tree (through the CMake package
# and through pkg-config) and run, the .deb built with CPack, unpacked into a scratch root and
# its tool and library used from there, and the manual page linted with mandoc and groff.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
# dpkg-dev and file: CPack works out the package's dependencies with dpkg-shlibdeps.
ci_install cmake g++ make pkg-config dpkg-dev file mandoc groff-base

build=build/ci-package
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
flags="-Wall -Wextra -Wpedantic -Werror"
examples="examples/keys.vor examples/spring.vor"
expected=tests/consumer/expected/keys.txt

echo "-- manual page"
mandoc -T lint -W warning man/vorahead.1
# man formats with groff, which reports warnings without failing: any message is a failure.
groff_messages=$(groff -ww -z -k -t -man -Tutf8 man/vorahead.1 2>&1)
[ -z "$groff_messages" ] || { printf '%s\n' "$groff_messages"; exit 1; }

echo "-- release build"
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORAHEAD_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 >/dev/null

# uses_tree ROOT PREFIX: the tool and the library installed under PREFIX (inside ROOT) work.
uses_tree() {
  local root=$1 prefix=$2 pcdir status=0
  # The installed tool gives the listing and the usage text the end-to-end cases expect.
  (cd tests/data && "$prefix/bin/vorahead" mixed.vor order.vor) | cmp - tests/e2e/expected/two.out
  "$prefix/bin/vorahead" >"$root/out" 2>"$root/err" </dev/null || status=$?
  [ "$status" = 1 ] && [ ! -s "$root/out" ] && cmp "$root/err" tests/e2e/expected/noargs.err
  [ -f "$prefix/share/man/man1/vorahead.1" ]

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
  "$root/readme_example" $examples | diff -u "$expected" -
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

echo "-- Debian package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vorahead_*.deb)
dpkg-deb --info "$deb" >/dev/null
mkdir "$scratch/deb"
dpkg-deb -x "$deb" "$scratch/deb/root"
cp "$scratch/example.cpp" "$scratch/deb/readme_example.cpp"
uses_tree "$scratch/deb" "$scratch/deb/root/usr"
echo "package: $deb"
