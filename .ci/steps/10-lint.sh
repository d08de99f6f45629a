#!/usr/bin/env bash
# Format and lint: every C++ source of the project must be as clang-format leaves it, and
# clang-tidy must find nothing in the module, the driver and the hosted platform code.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
ci_install cmake g++ clang-format clang-tidy

# The project's own sources: everything tracked (or, outside a git checkout, everything on disk
# but the build trees).
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- "$@"
  else
    local pattern
    for pattern in "$@"; do find . -path ./build -prune -o -type f -path "./$pattern" -print; done |
      sed 's|^\./||' | sort -u
  fi
}

echo "-- clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -1)"
mapfile -t formatted < <(sources '*.cpp' '*.h')
[ ${#formatted[@]} -gt 0 ] || { echo "no sources found"; exit 1; }
clang-format --dry-run -Werror "${formatted[@]}"

echo "-- clang-tidy $(clang-tidy --version | grep -o '[0-9][0-9.]*' | head -1)"
build=build/ci-lint
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVORAHEAD_BUILD_TESTS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mapfile -t linted < <(sources 'header/*.cpp' 'tool/*.cpp' 'platform/hosted/*.cpp')
[ ${#linted[@]} -gt 0 ] || { echo "no sources found"; exit 1; }
# Warnings are errors (.clang-tidy), so any finding fails the step.
status=0
report=$(clang-tidy -p "$build" --quiet "${linted[@]}" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v '^[0-9]* warnings\? generated\.$' || true
exit "$status"
