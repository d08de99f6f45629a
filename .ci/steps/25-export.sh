#!/usr/bin/env bash
# vorahead-export: lint of its sources, its manual page, a release build installed into a
# scratch prefix, and its end-to-end cases and checks run on the installed program.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
ci_install cmake g++ make python3 clang-tidy mandoc groff-base libarchive-dev time

echo "-- clang-tidy on export/"
lint=build/ci-export-lint
cmake -S . -B "$lint" -DCMAKE_BUILD_TYPE=Debug -DVORAHEAD_BUILD_TESTS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
status=0
report=$(clang-tidy -p "$lint" --quiet export/*.cpp 2>&1) || status=$?
printf '%s\n' "$report" | grep -v '^[0-9]* warnings\? generated\.$' || true
[ "$status" = 0 ]

echo "-- manual page"
mandoc -T lint -W warning man/vorahead-export.1
groff_messages=$(groff -ww -z -k -t -man -Tutf8 man/vorahead-export.1 2>&1)
[ -z "$groff_messages" ] || { printf '%s\n' "$groff_messages"; exit 1; }

echo "-- release build, installed"
build=build/ci-export
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORAHEAD_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 >/dev/null
cmake --install "$build" --prefix "$scratch/prefix" --component tools >/dev/null
program="$scratch/prefix/bin/vorahead-export"
[ -f "$scratch/prefix/share/man/man1/vorahead-export.1.gz" ]
"$program" --version

echo "-- end-to-end cases"
python3 tests/export/run.py "$program"
if [ -f tests/export/cases-archives.txt ] && "$program" -a --version >/dev/null 2>&1; then
  python3 tests/export/run.py --archives "$program"
fi
echo "-- checks"
python3 tests/export/checks.py "$program"
