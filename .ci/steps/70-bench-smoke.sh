#!/usr/bin/env bash
# Smoke run of the benchmarks: build the release tool with the benchmarks, check that the data
# generator is deterministic, and run every reader benchmark briefly on small data. The
# benchmark refuses to time data on which the skipping path stores differently from feeding
# every byte, or in which it finds no header, so this fails on either. No timing is judged here.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
ci_install cmake g++ make libbenchmark-dev

cmake --preset bench >/dev/null
cmake --build --preset bench -j4

gen=build/bench/bench/vorahead_gen
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir "$data/first" "$data/second"
for run in first second; do
  "$gen" one "$data/$run" 300000
  "$gen" many "$data/$run" 20 8192
  mkdir "$data/$run/bodies"
  "$gen" many "$data/$run/bodies" 20 8192 music bodies
done
diff -r "$data/first" "$data/second"
# The files with their header blocks left out hold no header item: the listing names each file
# and lists nothing under it.
if build/bench/vorahead "$data"/first/bodies/*.vor | grep -qv '\.vor$'; then
  echo "vorahead_gen's bodies hold a header item" >&2
  exit 1
fi

bash -n bench/compare.sh
build/bench/bench/vorahead_cpu_loop --threads=2 1000
# The read loop reads every file named, classing each block where asked (with AVX2 only), and
# refuses a set it does not know.
loop=build/bench/bench/vorahead_read_loop
"$loop" "$data"/first/*.vor
if grep -qw avx2 /proc/cpuinfo; then
  for set in three keys all; do "$loop" --classes=$set "$data"/first/*.vor; done
  "$loop" --threads=2 --classes=keys "$data"/first/*.vor
fi
if "$loop" --classes=none "$data/first/one.vor" 2>/dev/null; then
  echo "vorahead_read_loop took an unknown set of classes" >&2
  exit 1
fi
build/bench/bench/reader_bench --one-bytes=1048576 --many=32 --benchmark_min_time=0.01
