#!/usr/bin/env bash
# The Windows executable: cross-build VoraHead.exe with MinGW-w64 and run it under Wine, with the
# shared end-to-end cases (CR LF line ends), the wildcard cases and a comparison with the native
# listing of every sample file.
set -euo pipefail
. .ci/lib.sh
ci_install cmake g++ make g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64

echo "-- cross build"
cmake --preset windows
cmake --build --preset windows -j 4
echo "-- native build to compare with"
cmake --preset release
cmake --build --preset release -j 4

sh tests/wine/run.sh build/windows/VoraHead.exe build/release/vorahead
