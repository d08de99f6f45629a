#!/usr/bin/env bash
# 64-bit ARM: cross-build the library's tests (and the tool) with Debian's cross compiler, where
# the search runs on NEON vectors, and run them under qemu-user; clang-tidy looks at the module
# as built for ARM, where the NEON code is compiled. GoogleTest is built for the target from the
# sources Debian ships with libgtest-dev.
set -euo pipefail
. .ci/lib.sh
ci_install cmake make g++ g++-aarch64-linux-gnu qemu-user libgtest-dev clang-tidy

toolchain=$PWD/cmake/aarch64-linux-gnu.cmake
gtest=$PWD/build/arm64-gtest
echo "-- GoogleTest for the target"
cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
cmake --build "$gtest/build" -j4 >/dev/null
cmake --install "$gtest/build" >/dev/null

echo "-- cross build"
cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DVORAHEAD_BUILD_TESTS=ON -DVORAHEAD_WERROR=ON -DGTest_DIR="$gtest/install/lib/cmake/GTest" \
  >/dev/null
cmake --build build/arm64 -j4 --target header_tests store_tests vorahead

echo "-- clang-tidy on the ARM build"
cmake -S . -B build/arm64-lint -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Debug \
  -DVORAHEAD_BUILD_TESTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
clang-tidy -p build/arm64-lint --quiet --extra-arg=--target=aarch64-linux-gnu \
  header/*.cpp tool/*.cpp platform/hosted/*.cpp

echo "-- the tests under qemu-aarch64"
run() { qemu-aarch64 -L /usr/aarch64-linux-gnu "$@"; }
run build/arm64/tests/header_tests --gtest_brief=1
# The store tests open the bundled examples by path from the source tree.
run build/arm64/tests/store_tests --gtest_brief=1
echo "-- the tool on a bundled example, against the native build"
cmake --preset release >/dev/null
cmake --build --preset release -j4 >/dev/null
for f in examples/*.vor; do
  cmp <(run build/arm64/vorahead "$f") <(build/release/vorahead "$f")
done
echo "arm64: tests passed, the tool lists the examples as the native build does"
