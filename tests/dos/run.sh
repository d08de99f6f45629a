#!/bin/sh
# Runs the end-to-end cases in DOSBox against the DOS program: every case of ../e2e/cases.txt,
# whose expected output gets CR LF line ends, and the DOS cases of cases.txt. All cases run in
# one DOSBox session, through DOSRUN, which leaves each case's standard output, standard error
# and exit status in files (DOSBox's own status is always 0 and its shell cannot redirect
# standard error).
#   run.sh VORAHEAD.EXE DOSRUN.EXE
#
# An expected/NAME.from file builds a case's expected output from other cases': each line is a
# name line and, after its last blank, a case whose expected output (expected/CASE.out here, or
# else ../e2e/expected/CASE.out) follows without its own name line.
set -u
[ $# -eq 2 ] || { echo "usage: run.sh VORAHEAD.EXE DOSRUN.EXE"; exit 2; }
tool=$1
runner=$2
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
command -v dosbox >/dev/null || { echo "dosbox is not installed"; exit 2; }
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

# Drive C: the fixtures of both suites, the two programs and a folder for the results.
drive="$work/c"
mkdir -p "$drive/r" "$work/home"
cp -R "$here/../data/." "$here/data/." "$drive/"
cp "$tool" "$drive/VORAHEAD.EXE"
cp "$runner" "$drive/DOSRUN.EXE"

# All cases as ORIGIN NAME STATUS [TAIL].
{
  sed -n 's/^\([a-z]\)/e2e \1/p' "$e2e/cases.txt"
  sed -n 's/^\([a-z]\)/dos \1/p' "$here/cases.txt"
} >"$work/cases"

# The batch file: one DOSRUN line per case, CR LF line ends.
{
  printf '@echo off\r\n'
  while read -r origin name status tail; do
    [ ${#name} -le 8 ] || echo "case name $name is longer than a DOS name (8 characters)" >&2
    printf 'DOSRUN R\\%s VORAHEAD.EXE %s\r\n' "$name" "$tail"
  done <"$work/cases"
} >"$drive/T.BAT"

HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 60 dosbox -conf "$here/dosbox.conf" -c "mount c \"$drive\"" -c "c:" \
  -c "call T.BAT" -c exit >"$work/dosbox.log" 2>&1
ran=$?
if [ $ran != 0 ]; then
  echo "dosbox ended with status $ran (124: it was stopped after 60 s)"
  cat "$work/dosbox.log"
  exit 1
fi

expected_of() {  # expected_of CASE: the LF form of a case's expected standard output
  if [ -f "$here/expected/$1.out" ]; then cat "$here/expected/$1.out"; else cat "$e2e/expected/$1.out"; fi
}

built_from() {  # built_from FILE: the expected output an expected/NAME.from file describes
  while IFS= read -r line; do
    printf '%s\n' "${line% *}"
    expected_of "${line##* }" | sed 1d
  done <"$1"
}

crlf() { sed 's/$/\r/'; }

passed=0 failed=0
while read -r origin name status tail; do
  result="$drive/r/$(printf '%s' "$name" | tr a-z A-Z)"
  if [ -f "$here/expected/$name.from" ]; then
    built_from "$here/expected/$name.from" | crlf >"$work/want.out"
  else
    expected_of "$name" | crlf >"$work/want.out"
  fi
  : >"$work/want.err"
  if [ "$origin" = e2e ] && [ -f "$e2e/expected/$name.err" ]; then
    crlf <"$e2e/expected/$name.err" >"$work/want.err"
  fi
  got=$(cat "$result.ST" 2>/dev/null) || got="none (DOSRUN left no status file)"
  if [ "$got" = "$status" ] && cmp -s "$result.OUT" "$work/want.out" &&
     cmp -s "$result.ERR" "$work/want.err"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name ($origin): status $got (want $status), tail:$tail"
    cmp "$result.OUT" "$work/want.out"
    cmp "$result.ERR" "$work/want.err"
  fi
done <"$work/cases"
echo "$passed passed, $failed failed"
[ $failed = 0 ]
