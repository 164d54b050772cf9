#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the tree and runs the suite's main job.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps"
"$root/scripts/build"
echo "run.sh: the suite is built in ${LUMIVANE_BUILD_DIR:-$root/build}."
echo "run.sh: the storage service is not part of the tree yet, so there is no node to start."
