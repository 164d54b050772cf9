#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the tree and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps"
"$root/scripts/build"
export QT_QPA_PLATFORM=offscreen
cd "${LUMIVANE_BUILD_DIR:-$root/build}"
# The longest test takes under three minutes on a loaded machine: one that hangs is cut at ten and
# fails, rather than holding the run to its end.
ctest --output-on-failure --timeout 600 -j "$("$root/scripts/test-jobs")" "$@"
