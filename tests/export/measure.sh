#!/usr/bin/env bash
# Times vorahead-export against the listing tool on 10,000 generated files of 8 KiB (the
# benchmarks' generator, fixed seeds), with --jobs=1 and the default jobs, with and without -a,
# and prints each median and the ratios. Needs hyperfine and jq, and a build with the
# benchmarks (cmake --preset bench && cmake --build --preset bench).
#   [ROUNDS=N] [RUNS=N] measure.sh [BUILD_DIR]    (default build/bench)
set -euo pipefail
# shellcheck source=../../bench/time_commands.sh
. "$(dirname "$0")/../../bench/time_commands.sh"
build=$(cd "${1:-build/bench}" && pwd)
gen="$build/bench/vorahead_gen" listing="$build/vorahead" export="$build/export/vorahead-export"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/many"
"$gen" many "$work/many" 10000 8192
cd "$work/many"
# Every command writes into a pipe, as a catalogue's reader would take it. The commands start
# with no shell: a shell's reading of the 10,000 names (about 20 ms) would come on top of each.
# They are timed in ROUNDS rounds (default 4) of RUNS runs each (default 5), as bench/compare.sh
# times its own, so that a slow phase of a shared machine falls on every command alike.
# shellcheck disable=SC2034  # time_commands' settings
rounds=${ROUNDS:-4} runs=${RUNS:-5} data=$work
files=$(printf '%s ' *.vor)
medians=$(time_commands export "$work/many" none \
  vorahead "$listing $files" \
  export_1 "$export --jobs=1 $files" \
  export_1_a "$export --jobs=1 -a $files" \
  export "$export $files" \
  export_a "$export -a $files" 2>"$work/hyperfine.log")
awk '{ label = $1; sub(/_1/, " -j1", label); sub(/_a$/, " -a", label)
       printf "%s\t%.1f ms\n", label, $2 * 1000; t[$1] = $2 }
     END {
       printf "export -j1 / vorahead: %.2f\n", t["export_1"] / t["vorahead"]
       printf "export / vorahead: %.2f\n", t["export"] / t["vorahead"]
       printf "export -j1 -a / export -j1: %.2f\n", t["export_1_a"] / t["export_1"]
       printf "export -a / export: %.2f\n", t["export_a"] / t["export"]
     }' <<<"$medians"
