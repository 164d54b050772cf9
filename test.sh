#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the tree and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps"
"$root/scripts/build"
export QT_QPA_PLATFORM=offscreen
cd "${LUMIVANE_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$("$root/scripts/test-jobs")" "$@"
