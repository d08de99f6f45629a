#!/usr/bin/env bash
# The tests under ThreadSanitizer: the thread test reads with many caller-owned stores and feeds
# at once, and any data race the readers have fails it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh
ci_install cmake g++ make libgtest-dev libgmock-dev

cmake --workflow --preset tsan
