#!/usr/bin/env bash
# Fuzzes the archive reader with libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# for a bounded time, from the seed corpus of test archives: arbitrary bytes as an archive, each
# member fed to the library. Fails on any crash, sanitizer report, timeout or broken invariant;
# the input that caused it is kept under build/fuzz-archive/artifacts/ and shown.
#   FUZZ_SECONDS  time (default 30)
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
ci_install clang libclang-rt-14-dev cmake make libgtest-dev libgmock-dev libarchive-dev

seconds=${FUZZ_SECONDS:-30}
build=build/fuzz-archive
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORAHEAD_LIBFUZZER=ON >/dev/null
cmake --build "$build" -j4 --target fuzz_archive

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work="$build/corpus"  # new inputs go here; the seeds stay as they are
artifacts="$build/artifacts/"
mkdir -p "$work" "$artifacts"
log="$build/fuzz_archive.log"
echo "-- fuzz_archive for ${seconds}s"
if "$build/fuzz/fuzz_archive" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$work" fuzz/corpus_archive >"$log" 2>&1; then
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log"
else
  echo "FAIL fuzz_archive:"
  grep -E -A30 'broken invariant|ERROR|SUMMARY' "$log" | head -60
  for input in "$artifacts"*; do
    [ -f "$input" ] || continue
    echo "input $input:"
    od -A x -t x1z "$input" | head -40
  done
  exit 1
fi
