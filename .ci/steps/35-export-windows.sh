#!/usr/bin/env bash
# vorahead-export.exe: cross-built with MinGW-w64 and run under Wine with the same end-to-end
# cases and checks as on Linux (the POSIX-only ones left out), and the DLLs it imports. Wine
# gets a prefix of its own in a temporary folder; its server and everything it made are
# removed at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
ci_install cmake g++ make python3 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64

echo "-- cross build"
build=build/ci-export-windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVORAHEAD_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target vorahead-export >/dev/null
exe="$PWD/$build/export/vorahead-export.exe"

echo "-- imports"
# Linked statically: only what every Windows has.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
  tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.DLL MSVCRT.DLL SHELL32.DLL " ] || { echo "imports: $imports"; exit 1; }

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" HOME="$work/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
mkdir -p "$HOME" "$WINEPREFIX"
# Wine's server keeps its socket in /tmp/wine-*/server-DEVICE-INODE, named for the prefix's
# folder: that one, and its parent once empty, are ours to remove; other prefixes' are not.
server=$(stat -c '%d %i' "$WINEPREFIX" | { read -r d i; printf 'server-%x-%x' "$d" "$i"; })
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
  local dir
  for dir in /tmp/wine-*/"$server"; do
    [ -d "$dir" ] || continue
    rm -rf "$dir"
    rmdir "$(dirname "$dir")" 2>/dev/null || true
  done
}
trap cleanup EXIT
echo "-- Wine prefix"
if ! { timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 && timeout 120 wineserver -w; }; then
  cat "$work/wineboot.log"
  exit 1
fi
# A server that stays up, with its services started once, keeps each run from stalling.
wineserver -p
timeout 120 wine cmd /c exit >/dev/null 2>&1

echo "-- end-to-end cases under Wine"
python3 tests/export/run.py --wine wine "$exe"
echo "-- checks under Wine"
python3 tests/export/checks.py --wine wine "$exe"
