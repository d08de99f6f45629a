#!/usr/bin/env bash
# Bad input at scale and memory: a file of 1 GiB with header items at its very start and its
# very end, generated in a temporary folder and removed; the tool's peak resident size on it
# must be within 1 MiB of its peak on a 1 KiB file; and valgrind's memcheck must be clean on
# the end-to-end fixtures and the bad-input tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
ci_install cmake g++ make libgtest-dev libgmock-dev time valgrind

cmake --preset release >/dev/null
cmake --build --preset release -j4 >/dev/null
cmake --preset debug >/dev/null
cmake --build --preset debug -j4 --target vorahead >/dev/null
release="$PWD/build/release/vorahead"
debug="$PWD/build/debug/vorahead"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# Header items: a label line and a directive first, a label line and a directive last; the
# closing quote is the file's last byte.
title=$'\x8b\xc8\x96\xbc' composer=$'\x8d\xec\x8b\xc8' lyricist=$'\x8d\xec\x8e\x8c'
comment=$'\x83\x52\x83\x81\x83\x93\x83\x67' colon=$'\x81\x46'
head_items="; $title${colon}Start"$'\r\n'"*Composer 'Head'"$'\r\n'
tail_items=$'\r\n'"$lyricist${colon}Tail"$'\r\n'"*Comment 'end'"
# make_file NAME SIZE: the header items around lines of music, SIZE bytes in all.
make_file() {
  local body=$(($2 - ${#head_items} - ${#tail_items}))
  { printf '%s' "$head_items"
    # yes ends on the broken pipe; the size check below catches a short file.
    { yes $'o4 l8 c d e f g a b > c < r \x83\x89 *8 "q"\r' || true; } | head -c "$body"
    printf '%s' "$tail_items"; } >"$1"
  [ "$(stat -c %s "$1")" = "$2" ] || { echo "FAIL $1: not $2 bytes"; exit 1; }
}
export LC_ALL=C
start=$(date +%s%N)
make_file "$work/big.vor" $((1024 * 1024 * 1024))
echo "generated the 1 GiB file in $((($(date +%s%N) - start) / 1000000)) ms"
make_file "$work/small.vor" 1024

for f in big small; do
  printf '%s\n' "$work/$f.vor" "              $title : Start" "              $composer : Head" \
    "              $lyricist : Tail" "          $comment : end" >"$work/$f.want"
  /usr/bin/time -v "$release" "$work/$f.vor" >"$work/$f.out" 2>"$work/$f.time"
  if ! cmp -s "$work/$f.out" "$work/$f.want"; then
    echo "FAIL $f file: listing differs"
    od -c "$work/$f.out" | head -20
    status=1
  fi
  grep -E 'Maximum resident|Elapsed' "$work/$f.time" | sed "s/^[[:space:]]*/$f: /"
done
rss() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$1.time"; }
big=$(rss big) small=$(rss small)
echo "peak resident size: 1 GiB input $big KiB, 1 KiB input $small KiB, difference $((big - small)) KiB"
if [ $((big - small)) -gt 1024 ] || [ $((small - big)) -gt 1024 ]; then
  echo "FAIL peak resident size differs by more than 1 MiB"
  status=1
fi
rm -f "$work/big.vor"

# memcheck: any error or leak makes the status 99, which both runners check, and is logged on
# descriptor 9, which every run inherits, so that it never mixes with the tool's own streams
# (the bad-input tests close and fill them). The log must stay empty.
memcheck_log="$work/memcheck.log"
exec 9>>"$memcheck_log"
memcheck=(valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect
  --errors-for-leak-kinds=definite,indirect --log-fd=9)
echo "-- end-to-end cases under memcheck"
sh tests/e2e/run.sh "${memcheck[@]}" "$debug" || status=1
echo "-- bad-input tests under memcheck"
bash tests/hardening/run.sh "${memcheck[@]}" "$debug" || status=1
exec 9>&-
if [ -s "$memcheck_log" ]; then
  echo "FAIL memcheck:"
  head -60 "$memcheck_log"
  status=1
fi
exit $status
