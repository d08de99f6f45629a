#!/bin/sh
# Runs the end-to-end cases of cases.txt against a built tool and compares standard output,
# standard error and the exit status byte for byte.
#   run.sh [--crlf] TOOL [WORDS...]
# TOOL and WORDS form the command (for example "wine VoraHead.exe"). With --crlf every line end
# of the expected output is CR LF, as on platforms whose text streams write "\n" so.
set -u
set -f  # arguments reach the tool as written: no wildcard expansion by this shell
crlf=0
if [ "${1:-}" = "--crlf" ]; then crlf=1; shift; fi
[ $# -ge 1 ] || { echo "usage: run.sh [--crlf] TOOL [WORDS...]"; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
# The cases run in tests/data, so a relative path to the tool is made absolute first.
case "$1" in
  /*) ;;
  */*) tool="$PWD/$1"; shift; set -- "$tool" "$@" ;;
esac
data="$here/../data"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

expect() {  # expect FILE: the expected bytes, with CR LF line ends under --crlf
  if [ -f "$1" ]; then
    if [ $crlf = 1 ]; then sed 's/$/\r/' "$1"; else cat "$1"; fi
  fi
}

passed=0 failed=0
while read -r name status args; do
  case "$name" in ''|'#'*) continue ;; esac
  # shellcheck disable=SC2086  # the arguments are words by design
  (cd "$data" && "$@" $args >"$work/out" 2>"$work/err" </dev/null)
  got=$?
  expect "$here/expected/$name.out" >"$work/want.out"
  expect "$here/expected/$name.err" >"$work/want.err"
  if [ "$got" = "$status" ] && cmp -s "$work/out" "$work/want.out" && cmp -s "$work/err" "$work/want.err"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: status $got (want $status)"
    cmp "$work/out" "$work/want.out"
    cmp "$work/err" "$work/want.err"
  fi
done <"$here/cases.txt"
echo "$passed passed, $failed failed"
[ $failed = 0 ]
