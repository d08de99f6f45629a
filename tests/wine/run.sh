#!/bin/sh
# Runs the Windows executable under Wine: checks which DLLs it imports, runs the shared
# end-to-end cases with CR LF line ends, the Windows-only cases of cases.txt here (wildcard
# arguments, expanded by the program's own start-up), and, given a native build of the tool,
# compares the two listings of every sample file.
#   run.sh VoraHead.exe [NATIVE_TOOL]
# Wine gets a fresh prefix in a temporary folder; at the end its server is stopped and the
# folder removed, with everything Wine made, its server's socket folder included.
set -u
set -f  # arguments reach the program as written: its start-up expands the wildcards
if [ $# -lt 1 ] || [ $# -gt 2 ]; then echo "usage: run.sh VoraHead.exe [NATIVE_TOOL]"; exit 2; fi
here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
native=""
if [ $# = 2 ]; then native=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); fi
[ -f "$exe" ] || { echo "no such executable: $exe"; exit 2; }

work=$(mktemp -d) || exit 2
export WINEPREFIX="$work/prefix" HOME="$work/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# Wine's server keeps its socket in a folder wine-*/server-* under TMPDIR, which outlives the
# server: inside the work folder it goes with the rest.
export TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
cleanup() {
  # Stop the prefix's server and wait until it has gone, so that it writes nothing more there.
  wineserver -k 2>/dev/null
  timeout 60 wineserver -w 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP
# Each run of the program is bounded, so that a stalled Wine fails the run instead of hanging it.
run_wine="timeout 60 wine"

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

echo "-- imports"
# Linked statically, the program needs only what every Windows has.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' \
  | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')
if [ "$imports" = "KERNEL32.DLL MSVCRT.DLL " ]; then pass; else fail "imports: $imports"; fi

echo "-- Wine prefix in $WINEPREFIX"
# The first start prints lines of its own; they are kept out of the results.
if timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 && timeout 120 wineserver -w; then
  :
else
  cat "$work/wineboot.log"
  echo "could not create the Wine prefix"
  exit 1
fi
# A server that stays up, with its services started once, keeps each run from stalling.
wineserver -p
timeout 120 wine cmd /c exit >/dev/null 2>&1 || { echo "Wine does not start"; exit 1; }

echo "-- shared end-to-end cases, CR LF line ends"
# shellcheck disable=SC2086  # the command is words by design
if sh "$root/tests/e2e/run.sh" --crlf $run_wine "$exe"; then pass; else fail "shared end-to-end cases"; fi

echo "-- Windows-only cases"
crlf() { if [ -f "$1" ]; then sed 's/$/\r/' "$1"; fi; }
while read -r name status args; do
  case "$name" in ''|'#'*) continue ;; esac
  # shellcheck disable=SC2086
  (cd "$here/data" && $run_wine "$exe" $args >"$work/out" 2>"$work/err" </dev/null)
  got=$?
  crlf "$here/expected/$name.out" >"$work/want.out"
  crlf "$here/expected/$name.err" >"$work/want.err"
  if [ "$got" = "$status" ] && cmp -s "$work/out" "$work/want.out" && cmp -s "$work/err" "$work/want.err"; then
    pass
  else
    fail "$name: status $got (want $status)"
    cmp "$work/out" "$work/want.out"
    cmp "$work/err" "$work/want.err"
  fi
done <"$here/cases.txt"

if [ -n "$native" ]; then
  echo "-- same listing as $native"
  # Every sample file, and one longer than a read block with a line across the block's end,
  # must list the same on both, but for the line ends.
  long="$work/long.vor"
  awk 'BEGIN {
    while (n < 65530) { printf "; filler line\r\n"; n += 15 }
    printf "\213\310\226\274\201\106Across the block\r\n*Composer '\''Late'\''\r\n"
  }' >"$long"
  cd "$root" || exit 2
  set +f
  set -- examples/*.vor tests/data/*.vor tests/wine/data/wild/*.vor "$long"
  set -f
  "$native" "$@" | sed 's/$/\r/' >"$work/want.out"
  $run_wine "$exe" "$@" >"$work/out" 2>"$work/err" </dev/null
  if cmp -s "$work/out" "$work/want.out" && [ ! -s "$work/err" ]; then
    pass
  else
    fail "listing differs from the native one"
    cmp "$work/out" "$work/want.out"
  fi
fi

echo "wine: $passed passed, $failed failed"
[ $failed = 0 ]
