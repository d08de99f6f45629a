#!/usr/bin/env bash
# Fuzzes the readers with libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer) for a
# bounded time per target, starting from the seed corpus. Fails on any crash, sanitizer report
# or broken invariant; the input that caused it is kept under build/fuzz/artifacts/ and shown.
#   FUZZ_SECONDS  time per target (default 30)
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
ci_install clang libclang-rt-14-dev cmake make libgtest-dev libgmock-dev

seconds=${FUZZ_SECONDS:-30}
build=build/fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORAHEAD_LIBFUZZER=ON >/dev/null
cmake --build "$build" -j4 --target fuzz_readers fuzz_readers_small_blocks

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in fuzz_readers fuzz_readers_small_blocks; do
  work="$build/corpus/$target"  # new inputs go here; the seeds stay as they are
  artifacts="$build/artifacts/$target/"
  mkdir -p "$work" "$artifacts"
  log="$build/$target.log"
  echo "-- $target for ${seconds}s"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -dict=fuzz/readers.dict -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$work" fuzz/corpus examples tests/data >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log"
  else
    status=1
    echo "FAIL $target:"
    grep -E -A30 'broken invariant|ERROR|SUMMARY' "$log" | head -60
    for input in "$artifacts"*; do
      [ -f "$input" ] || continue
      echo "input $input:"
      od -A x -t x1z "$input" | head -40
    done
  fi
done
exit $status
