#!/usr/bin/env bash
# Fuzzes with libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer) for a bounded time
# per target, starting from the seed corpora: the three readers (in the tool's blocks and in
# blocks of 19 bytes), and the archive reader (arbitrary bytes as an archive, each member fed
# to the library). Fails on any crash, sanitizer report, timeout or broken invariant; the input
# that caused it is kept under build/fuzz/artifacts/ and shown.
#   FUZZ_SECONDS  time per target (default 30)
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
ci_install clang libclang-rt-14-dev cmake make libgtest-dev libgmock-dev libarchive-dev

seconds=${FUZZ_SECONDS:-30}
build=build/fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORAHEAD_LIBFUZZER=ON >/dev/null
cmake --build "$build" -j4 --target fuzz_readers fuzz_readers_small_blocks fuzz_archive

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0

# fuzz TARGET OPTION... -- SEED...: one target for the time given.
fuzz() {
  local target=$1 options=() seeds
  shift
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  seeds=("$@")
  local work="$build/corpus/$target"  # new inputs go here; the seeds stay as they are
  local artifacts="$build/artifacts/$target/"
  local log="$build/$target.log"
  mkdir -p "$work" "$artifacts"
  echo "-- $target for ${seconds}s"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "${options[@]}" \
      "$work" "${seeds[@]}" >"$log" 2>&1; then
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
}

for target in fuzz_readers fuzz_readers_small_blocks; do
  fuzz "$target" -dict=fuzz/readers.dict -- fuzz/corpus examples tests/data
done
# libarchive sizes some of its allocations by fields of the archive itself and reports one that
# fails as a broken archive. AddressSanitizer is told to fail any request from 1 GiB up the way
# the C library may, with a null pointer: below libFuzzer's own limit on a single request (the
# RSS limit), which would otherwise stop the run as out of memory.
ASAN_OPTIONS=$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=1024 \
  fuzz fuzz_archive -max_len=65536 -- fuzz/corpus_archive
exit $status
