#!/usr/bin/env bash
# Times vorahead with hyperfine and prints the medians and their ratios, from the same run:
#   (a) one 64 MiB file of each data kind (music, text, directives; see bench/vora_data.h)
#       against `cat FILE >/dev/null` and `LC_ALL=C grep -a -c -e '*' -e <full-width colon>`;
#   (b) 10,000 files of 8 KiB of each kind, all named on one command line, against
#       bench/vorahead_read_loop (open, fstat, read to the end, close; nothing printed), and,
#       where the build has vorahead-export, `vorahead-export --jobs=1` and its default jobs,
#       beside the same loop on as many threads (the floor for reading on every processor);
#   (c) the machine's ceiling for threads: bench/vorahead_cpu_loop, arithmetic alone, on one
#       thread and on as many as there are processors (no program's workers gain more here);
#   (d) on the files of (a) and (b), timed with them, the read loop that also classes every
#       byte with vectors and does nothing else (vorahead_read_loop --classes=SET: "three"
#       values, the key scanner's sets, "all" sets), against cat and against the plain loop:
#       what that classing alone costs, with no scanner, state or output;
#   (e) the files of (b) with their header blocks left out and their bodies run on to the same
#       size (vorahead_gen ... bodies), against the same loop: what a file costs the tool besides
#       its header items, so that (b) less (e) is what those items cost;
#   then the tool's peak memory on a 1 KiB and on a 1 GiB file.
#   bench/compare.sh [BUILD_DIR]
# BUILD_DIR holds a release build with the benchmarks (the "bench" preset); without it the
# script configures and builds that preset into build/bench. Needs hyperfine and jq (and GNU
# time, /usr/bin/time, for the peak memory line).
# The commands compared are timed in ROUNDS rounds (default 5) of RUNS runs each (default 5),
# each round after a warm-up run of each and in an order turned by one from the round before;
# a median is over every run of every round (see bench/time_commands.sh).
# Set HYPERFINE_ARGS to pass more options to hyperfine (for example "--time-unit millisecond");
# set RUNS, not --runs, for more runs.
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/time_commands.sh"
rounds=${ROUNDS:-5}
runs=${RUNS:-5}
[[ $rounds =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] ||
  { echo "compare.sh: ROUNDS and RUNS must be positive whole numbers" >&2; exit 2; }

build=${1:-}
if [ -z "$build" ]; then
  build=$repo/build/bench
  (cd "$repo" && cmake --preset bench >/dev/null && cmake --build --preset bench -j4 >/dev/null)
fi
build=$(cd "$build" && pwd)
tool=$build/vorahead
gen=$build/bench/vorahead_gen
loop=$build/bench/vorahead_read_loop
cpu_loop=$build/bench/vorahead_cpu_loop
for program in "$tool" "$gen" "$loop" "$cpu_loop"; do
  [ -x "$program" ] || { echo "compare.sh: $program not found; build the bench preset" >&2; exit 1; }
done
for program in hyperfine jq; do
  command -v "$program" >/dev/null || { echo "compare.sh: $program is needed" >&2; exit 1; }
done
# Another part of the project adds vorahead-export; it is timed when the build has it.
export_tool=$(find "$build" -maxdepth 3 -type f -name vorahead-export -perm -u+x | head -1)

kinds="music text directives"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir "$data/memory"
for kind in $kinds; do
  mkdir "$data/$kind" "$data/many-$kind" "$data/bodies-$kind"
  "$gen" one "$data/$kind" $((64 * 1024 * 1024)) "$kind"
  "$gen" many "$data/many-$kind" 10000 8192 "$kind"
  "$gen" many "$data/bodies-$kind" 10000 8192 "$kind" bodies
done

# The grep counts the lines holding an asterisk or the full-width colon (0x81 0x46). hyperfine
# takes only UTF-8 arguments, so the colon's bytes are written as bash escapes.
grep_command="LC_ALL=C grep -a -c -e '*' -e \$'\\x81\\x46'"

# vorahead, grep and vorahead-export write their output into a pipe that hyperfine drains: with
# its output on /dev/null, grep stops at the first match, and its time would say nothing about
# reading the files. cat writes to /dev/null itself, so that its time is that of reading the
# files, not of hyperfine draining a pipe. The read loop prints nothing. The commands are timed
# with time_commands (bench/time_commands.sh).
# The classing loops need AVX2; without it (d) is left out.
classing=
if "$loop" --classes=three "$data/music/one.vor" 2>/dev/null; then classing=yes; fi
classing_commands() {
  [ -z "$classing" ] || printf '%s\n' three "$loop --classes=three $1" keys "$loop --classes=keys $1" \
    all "$loop --classes=all $1"
}
declare -A one_file
for kind in $kinds; do
  mapfile -t more < <(classing_commands one.vor)
  one_file[$kind]=$(time_commands "$kind" "$data/$kind" bash \
    vorahead "$tool one.vor" cat "cat one.vor >/dev/null" grep "$grep_command one.vor" "${more[@]}")
done

processors=$(nproc)
# Ten thousand short names fit on one command line: (b) is one invocation of each program,
# started with no shell. hyperfine takes off the time a shell takes to start, but not the time
# bash takes to read a command line of 10,000 names, about 20 ms here, which would be added to
# every command alike and draw every ratio towards 1.
declare -A many
for kind in $kinds; do
  many_files=$(cd "$data/many-$kind" && printf '%s ' *.vor)
  mapfile -t more < <(classing_commands "$many_files")
  many_commands=(vorahead "$tool $many_files" loop "$loop $many_files" "${more[@]}")
  if [ -n "$export_tool" ]; then
    if (cd "$data/many-$kind" && "$export_tool" --jobs=1 $many_files >/dev/null); then
      many_commands+=(export_1 "$export_tool --jobs=1 $many_files" export "$export_tool $many_files"
        loop_all "$loop --threads=$processors $many_files")
    else
      echo "compare.sh: $export_tool failed on the files; not timed" >&2
      export_tool=
    fi
  fi
  many[$kind]=$(time_commands "many-$kind" "$data/many-$kind" none "${many_commands[@]}")
done

declare -A bodies
for kind in $kinds; do
  body_files=$(cd "$data/bodies-$kind" && printf '%s ' *.vor)
  bodies[$kind]=$(time_commands "bodies-$kind" "$data/bodies-$kind" none \
    vorahead "$tool $body_files" loop "$loop $body_files")
done

ceiling=$(time_commands cpu "$data" none cpu "$cpu_loop" cpu_all "$cpu_loop --threads=$processors")

# A row of vorahead's and the read loop's medians and their ratio, from time_commands' output.
#   against_loop KIND OUTPUT
against_loop() {
  awk -v k="$1" -v v="$(median vorahead "$2")" -v l="$(median loop "$2")" 'BEGIN {
    printf "%-12s %10.2f %10.2f %14.3f\n", k, v * 1000, l * 1000, v / l
  }'
}

echo
echo "(a) one 64 MiB file; medians (ms) and ratios, same run:"
printf '%-12s %10s %10s %10s %14s %14s\n' kind vorahead cat grep vorahead/cat vorahead/grep
for kind in $kinds; do
  r=${one_file[$kind]}
  awk -v k="$kind" -v v="$(median vorahead "$r")" -v c="$(median cat "$r")" \
    -v g="$(median grep "$r")" 'BEGIN {
    printf "%-12s %10.2f %10.2f %10.2f %14.3f %14.3f\n", k, v * 1000, c * 1000, g * 1000, v / c, v / g
  }'
done

echo
echo "(b) 10000 files of 8 KiB; medians (ms) and ratios, same run:"
if [ -n "$export_tool" ]; then
  printf '%-12s %10s %10s %14s %10s %10s %16s %18s %10s %14s\n' kind vorahead loop \
    vorahead/loop export-j1 export "export-j1/vorahead" "export-j1/export" loop-all "loop/loop-all"
else
  printf '%-12s %10s %10s %14s\n' kind vorahead loop vorahead/loop
fi
for kind in $kinds; do
  r=${many[$kind]}
  if [ -n "$export_tool" ]; then
    awk -v k="$kind" -v v="$(median vorahead "$r")" -v l="$(median loop "$r")" \
      -v e1="$(median export_1 "$r")" -v e="$(median export "$r")" \
      -v la="$(median loop_all "$r")" 'BEGIN {
      printf "%-12s %10.2f %10.2f %14.3f %10.2f %10.2f %16.3f %18.3f %10.2f %14.3f\n", k,
        v * 1000, l * 1000, v / l, e1 * 1000, e * 1000, e1 / v, e1 / e, la * 1000, l / la
    }'
  else
    against_loop "$kind" "$r"
  fi
done
if [ -n "$export_tool" ]; then
  echo "(vorahead-export: $export_tool; default jobs on $processors processors)"
else
  echo "(no vorahead-export in $build)"
fi

echo
echo "(c) the machine's ceiling for threads; medians (ms) and their ratio:"
printf '%-12s %10s %10s %14s\n' threads cpu cpu-all cpu/cpu-all
awk -v p="$processors" -v c="$(median cpu "$ceiling")" -v a="$(median cpu_all "$ceiling")" 'BEGIN {
  printf "%-12d %10.2f %10.2f %14.3f\n", p, c * 1000, a * 1000, c / a
}'

if [ -n "$classing" ]; then
  echo
  echo "(d) classing alone, timed with (a) and (b); medians (ms) and ratios:"
  printf '%-12s %10s %10s %10s %10s %10s %10s\n' kind three/cat keys/cat all/cat \
    three/loop keys/loop all/loop
  for kind in $kinds; do
    r=${one_file[$kind]}
    m=${many[$kind]}
    awk -v k="$kind" -v c="$(median cat "$r")" -v t="$(median three "$r")" \
      -v y="$(median keys "$r")" -v a="$(median all "$r")" -v l="$(median loop "$m")" \
      -v mt="$(median three "$m")" -v my="$(median keys "$m")" -v ma="$(median all "$m")" 'BEGIN {
      printf "%-12s %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f\n", k, t / c, y / c, a / c,
        mt / l, my / l, ma / l
    }'
  done
  echo "(three: line ends, asterisks, 0x81; keys: asterisks, quotes, name characters, lead" \
    "ranges, CR; all: keys and line ends, fillers, bytes from 0x7F)"
fi

echo
echo "(e) the files of (b) with no header items; medians (ms) and their ratio, same run:"
printf '%-12s %10s %10s %14s\n' kind vorahead loop vorahead/loop
for kind in $kinds; do
  against_loop "$kind" "${bodies[$kind]}"
done

# The tool's peak memory must not grow with the input: a 1 KiB file against a 1 GiB one (the
# 64 MiB music file sixteen times).
if [ -x /usr/bin/time ]; then
  "$gen" one "$data/memory" 1024
  mv "$data/memory/one.vor" "$data/memory/small.vor"
  for _ in $(seq 16); do cat "$data/music/one.vor"; done >"$data/memory/large.vor"
  peak() { /usr/bin/time -f %M "$tool" "$1" 2>&1 >/dev/null; }
  echo
  echo "peak resident memory of vorahead: $(peak "$data/memory/small.vor") KiB on 1 KiB," \
    "$(peak "$data/memory/large.vor") KiB on 1 GiB"
fi
