#!/usr/bin/env bash
# Times vorahead against cat and grep with hyperfine, on (a) one 64 MiB file and (b) 10,000
# files of about 8 KiB each, and prints the median times and their ratios.
#   bench/compare.sh [BUILD_DIR]
# BUILD_DIR holds a release build with the benchmarks (vorahead and bench/vorahead_gen); without
# it the script configures and builds the "bench" preset into build/bench. Needs hyperfine and jq
# (and GNU time, /usr/bin/time, for the peak memory line).
# Set HYPERFINE_ARGS to pass more options to hyperfine (for example "--runs 30").
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
  build=$repo/build/bench
  (cd "$repo" && cmake --preset bench >/dev/null && cmake --build --preset bench -j4 >/dev/null)
fi
build=$(cd "$build" && pwd)
tool=$build/vorahead
gen=$build/bench/vorahead_gen
for program in "$tool" "$gen"; do
  [ -x "$program" ] || { echo "compare.sh: $program not found; build the bench preset" >&2; exit 1; }
done
for program in hyperfine jq; do
  command -v "$program" >/dev/null || { echo "compare.sh: $program is needed" >&2; exit 1; }
done

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir "$data/one" "$data/many" "$data/small"
"$gen" one "$data/one" $((64 * 1024 * 1024))
"$gen" one "$data/small" $((1024 * 1024))
"$gen" many "$data/many" 10000 8192

# The grep counts the lines holding an asterisk or the full-width colon (0x81 0x46). hyperfine
# takes only UTF-8 arguments, so the colon's bytes are written as bash escapes.
grep_command="LC_ALL=C grep -a -c -e '*' -e \$'\\x81\\x46'"

# vorahead and grep write their short output into a pipe that hyperfine drains: with its output
# on /dev/null, grep stops at the first match, and its time would say nothing about reading the
# files. cat writes to /dev/null itself, so that its time is that of reading the files, not of
# hyperfine draining a pipe.
#
# Runs vorahead, cat and grep on the given file arguments from inside the folder, and prints
# "label vorahead_median cat_median grep_median" in seconds.
time_three() {
  local label=$1 folder=$2 files=$3
  local json=$data/$label.json
  (cd "$folder" &&
    hyperfine --shell=bash --output=pipe --warmup 3 --style basic ${HYPERFINE_ARGS:-} \
      --export-json "$json" \
      -n vorahead "$tool $files" \
      -n cat "cat $files >/dev/null" \
      -n grep "$grep_command $files" >&2)
  printf '%s %s %s %s\n' "$label" \
    "$(jq -r '.results[] | select(.command == "vorahead") | .median' "$json")" \
    "$(jq -r '.results[] | select(.command == "cat") | .median' "$json")" \
    "$(jq -r '.results[] | select(.command == "grep") | .median' "$json")"
}

# Ten thousand short names fit on one command line: (b) is one invocation of each program.
many_files=$(cd "$data/many" && printf '%s ' *.vor)

results=$(
  time_three a "$data/one" one.vor
  time_three b "$data/many" "$many_files"
)

echo
echo "medians (ms) and ratios, same run:"
printf '%-28s %10s %10s %10s %14s %14s\n' case vorahead cat grep vorahead/grep vorahead/cat
echo "$results" | while read -r label v c g; do
  case $label in
    a) name="(a) one 64 MiB file" ;;
    b) name="(b) 10000 files of 8 KiB" ;;
  esac
  awk -v n="$name" -v v="$v" -v c="$c" -v g="$g" 'BEGIN {
    printf "%-28s %10.2f %10.2f %10.2f %14.3f %14.3f\n", n, v * 1000, c * 1000, g * 1000, v / g, v / c
  }'
done

# The tool's peak memory must not grow with the input: compare a 1 MiB and the 64 MiB file.
if [ -x /usr/bin/time ]; then
  peak() { /usr/bin/time -f %M "$tool" "$1" 2>&1 >/dev/null; }
  echo
  echo "peak resident memory of vorahead: $(peak "$data/small/one.vor") KiB on 1 MiB," \
    "$(peak "$data/one/one.vor") KiB on 64 MiB"
fi
