#!/usr/bin/env bash
# Cold build and test of the tree on two cores: each revision is cloned fresh into a temporary
# folder and configured, built and tested there with ccache off, pinned to two cores with -j2, as
# a newcomer's first ./test.sh or a CI run on a small machine would. Prints the wall, user and
# system time of each step and the machine's load average around it (other builds on the same
# machine compete for memory bandwidth and make every figure larger).
#
#   bench/build_time/run.sh [REVISION...]      (default HEAD; e.g. `run.sh main HEAD`)
#
# BUILD_TIME_CPUS picks the cores (default 0,1; the build's job count is their number, the tests'
# the revision's own scripts/test-jobs of them, or their number where it has none);
# BUILD_TIME_TARGETS="a b" builds only those targets and runs no tests (a quick comparison);
# BUILD_TIME_KEEP=1 keeps the clones and their logs.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cpus=${BUILD_TIME_CPUS:-0,1}
[ $# -gt 0 ] || set -- HEAD

for tool in git cmake ninja ctest taskset; do
  command -v "$tool" >/dev/null || { echo "build_time: '$tool' is missing" >&2; exit 1; }
done
jobs=$(taskset -c "$cpus" nproc)

# The clone is made from the repository's common folder, so this works from a worktree too.
repo=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir)
commits=()
for revision in "$@"; do
  commits+=("$(git -C "$root" rev-parse --verify "$revision^{commit}")")
done

work=$(mktemp -d /tmp/build-time-XXXXXX)
# Tests that run a program as another user need the clone reachable by that user, as a checkout
# in a home or work folder is; mktemp makes the folder private.
chmod 755 "$work"
[ "${BUILD_TIME_KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

export CCACHE_DISABLE=1 QT_QPA_PLATFORM=offscreen
TIMEFORMAT='%R %U %S'

load() { cut -d' ' -f1-3 /proc/loadavg; }

# step <name> <log> <command...>: runs the command pinned to the cores and prints one line.
step() {
  local name=$1 log=$2 before figures status=0
  shift 2
  before=$(load)
  { time taskset -c "$cpus" "$@" >"$log" 2>&1; } 2>"$log.time" || status=$?
  read -r wall user system <"$log.time"
  printf '  %-9s wall %8.1f s   user %8.1f s   sys %7.1f s   load %s -> %s%s\n' \
    "$name" "$wall" "$user" "$system" "$before" "$(load)" \
    "$([ "$status" = 0 ] || echo "   FAILED ($status), see $log")"
  return "$status"
}

failed=0
for commit in "${commits[@]}"; do
  source=$work/$commit/source
  build=$work/$commit/build
  git clone --quiet --no-checkout "$repo" "$source"
  git -C "$source" checkout --quiet --detach "$commit"
  echo "$(git -C "$source" log -1 --format='%h %s' | cut -c1-90)"
  test_jobs=$jobs
  [ ! -x "$source/scripts/test-jobs" ] || test_jobs=$(taskset -c "$cpus" "$source/scripts/test-jobs")
  echo "  cores $cpus, -j$jobs (tests -j$test_jobs), ccache off, $(git -C "$source" ls-files | wc -l) files"
  step configure "$work/$commit/configure.log" \
      cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
    { failed=1; continue; }
  targets=()
  for target in ${BUILD_TIME_TARGETS:-}; do targets+=(--target "$target"); done
  step build "$work/$commit/build.log" cmake --build "$build" -j "$jobs" "${targets[@]}" ||
    { failed=1; continue; }
  echo "  $(grep -c '^\[' "$work/$commit/build.log" || true) build steps," \
       "$(grep -c 'warning:' "$work/$commit/build.log" || true) warnings"
  [ ${#targets[@]} -eq 0 ] || continue
  step test "$work/$commit/test.log" ctest --test-dir "$build" -j "$test_jobs" --output-on-failure ||
    failed=1
  grep -E 'tests passed|tests failed' "$work/$commit/test.log" | sed 's/^/  /' || true
done
exit "$failed"
