#!/usr/bin/env bash
# Times vorahead-export against the listing tool on 10,000 generated files of 8 KiB (the
# benchmarks' generator, fixed seeds), with --jobs=1 and the default jobs, with and without -a,
# and prints each median and the ratios. Needs hyperfine and jq, and a build with the
# benchmarks (cmake --preset bench && cmake --build --preset bench).
#   [ROUNDS=N] [RUNS=N] measure.sh [BUILD_DIR]    (default build/bench)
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
# They are timed in ROUNDS rounds (default 4) of RUNS runs each (default 5), each round after a
# warm-up run of each and in an order turned by one from the round before, so that a slow phase
# of a shared machine falls on every command alike; a median is over every run of every round.
names=$(printf '%s ' *.vor)
labels=(vorahead "export -j1" "export -j1 -a" export "export -a")
commands=("$listing $names" "$export --jobs=1 $names" "$export --jobs=1 -a $names"
  "$export $names" "$export -a $names")
: >"$work/times.tsv"
for ((round = 0; round < ${ROUNDS:-4}; round++)); do
  args=()
  for ((k = 0; k < ${#labels[@]}; k++)); do
    i=$(((k + round) % ${#labels[@]}))
    args+=(-n "${labels[i]}" "${commands[i]}")
  done
  hyperfine --style basic --shell=none --warmup 1 --runs "${RUNS:-5}" --output=pipe \
    --export-json "$work/round.json" "${args[@]}" >>"$work/hyperfine.log"
  jq -r '.results[] | .command as $name | .times[] | "\($name)\t\(.)"' "$work/round.json" \
    >>"$work/times.tsv"
done
# One entry a command, with the median of all its runs, as hyperfine's own JSON has them.
jq -R -s 'split("\n") | map(select(length > 0) | split("\t") | {command: .[0], time: (.[1] | tonumber)})
  | group_by(.command) | map({command: .[0].command, median: (map(.time) | sort |
  if length % 2 == 1 then .[length / 2 | floor] else (.[length / 2 - 1] + .[length / 2]) / 2 end)})
  | {results: .}' "$work/times.tsv" >"$work/times.json"
jq -r --argjson order "$(printf '%s\n' "${labels[@]}" | jq -R . | jq -s .)" \
  '.results as $r | $order[] as $name | $r[] | select(.command == $name) |
  "\(.command)\t\(.median * 1000 | . * 10 | round / 10) ms"' "$work/times.json"
jq -r '.results | map({key: .command, value: .median}) | from_entries |
  "export -j1 / vorahead: \(."export -j1" / .vorahead * 100 | round / 100)",
  "export / vorahead: \(.export / .vorahead * 100 | round / 100)",
  "export -j1 -a / export -j1: \(."export -j1 -a" / ."export -j1" * 100 | round / 100)",
  "export -a / export: \(."export -a" / .export * 100 | round / 100)"' "$work/times.json"
