#!/usr/bin/env bash
# The DOS program: build VORAHEAD.EXE and the test runner with clang and lld, run the
# end-to-end cases in DOSBox, and the command-line rules of its start-up on the host.
set -euo pipefail
. .ci/lib.sh
ci_install clang lld binutils dosbox coreutils cmake make g++ libgtest-dev

echo "-- DOS program, end-to-end cases in DOSBox"
cmake -S platform/dos -B build/dos
cmake --build build/dos -j4
ctest --test-dir build/dos --output-on-failure

echo "-- DOS start-up's command-line rules, on the host under ASan and UBSan"
cmake -S tests/dos -B build/dos-host
cmake --build build/dos-host -j4
ctest --test-dir build/dos-host --output-on-failure
