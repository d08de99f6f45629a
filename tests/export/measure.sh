#!/usr/bin/env bash
# Times vorahead-export against the listing tool on 10,000 generated files of 8 KiB (the
# benchmarks' generator, fixed seeds), with --jobs=1 and the default jobs, with and without -a,
# and prints each median and the ratios. Needs hyperfine and jq, and a build with the
# benchmarks (cmake --preset bench && cmake --build --preset bench).
#   measure.sh [BUILD_DIR]    (default build/bench)
set -euo pipefail
build=$(cd "${1:-build/bench}" && pwd)
gen="$build/bench/vorahead_gen" listing="$build/vorahead" export="$build/export/vorahead-export"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/many"
"$gen" many "$work/many" 10000 8192
cd "$work/many"
# Every command writes into a pipe, as a catalogue's reader would take it. The commands start
# with no shell: a shell's reading of the 10,000 names (about 20 ms) would come on top of each.
names=$(printf '%s ' *.vor)
hyperfine --style basic --shell=none --warmup 3 --runs "${RUNS:-20}" --output=pipe \
  --export-json "$work/times.json" \
  -n vorahead "$listing $names" \
  -n "export -j1" "$export --jobs=1 $names" \
  -n "export -j1 -a" "$export --jobs=1 -a $names" \
  -n "export" "$export $names" \
  -n "export -a" "$export -a $names" >"$work/hyperfine.log"
jq -r '.results[] | "\(.command)\t\(.median * 1000 | . * 10 | round / 10) ms"' "$work/times.json"
jq -r '.results | map({key: .command, value: .median}) | from_entries |
  "export -j1 / vorahead: \(."export -j1" / .vorahead * 100 | round / 100)",
  "export / vorahead: \(.export / .vorahead * 100 | round / 100)",
  "export -j1 -a / export -j1: \(."export -j1 -a" / ."export -j1" * 100 | round / 100)",
  "export -a / export: \(."export -a" / .export * 100 | round / 100)"' "$work/times.json"
