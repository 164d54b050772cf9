#!/usr/bin/env bash
# Builds targets of a second build tree (the clang build of the fuzz targets) from a step of the
# main build, with as many jobs as the main build was given: its ninja knows nothing of a nested
# build's jobs, and a nested ninja left to itself runs one more job than there are cores, on top
# of what the main build runs beside it.
#
#   cmake/sub_build.sh <cmake> <build folder> [--target <name>]...
#
# The job count is CMAKE_BUILD_PARALLEL_LEVEL when set, else the -j of the nearest ninja this step
# runs under (or of make, from MAKEFLAGS), else the nested build's own default.
set -euo pipefail
cmake=$1 build=$2
shift 2

# The -j of a command line, one argument a line on stdin ("-j4", "-j 4", "--jobs=4").
jobs_of() {
  local argument wanted=0
  while IFS= read -r argument; do
    if [ "$wanted" = 1 ]; then
      [[ $argument =~ ^[0-9]+$ ]] && echo "$argument"
      return
    fi
    case $argument in
      -j | --jobs) wanted=1 ;;
      -j[0-9]* | --jobs=[0-9]*) echo "${argument##*[!0-9]}" && return ;;
    esac
  done
}

outer_jobs() {
  local pid=$PPID name
  while [ "$pid" -gt 1 ] && [ -r "/proc/$pid/cmdline" ]; do
    name=$(tr '\0' '\n' <"/proc/$pid/cmdline" | head -n1)
    case ${name##*/} in
      ninja)
        tr '\0' '\n' <"/proc/$pid/cmdline" | tail -n +2 | jobs_of
        return ;;
    esac
    # The fourth field of stat is the parent; the second (the name, in parentheses) may hold
    # blanks, so read past its closing parenthesis.
    pid=$(sed 's/.*) //' "/proc/$pid/stat" | cut -d' ' -f2)
  done
}

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-}
if [ -z "$jobs" ] && [[ ${MAKEFLAGS:-} =~ (^|[[:space:]])-j([0-9]+) ]]; then
  jobs=${BASH_REMATCH[2]}
fi
[ -n "$jobs" ] || jobs=$(outer_jobs)
exec "$cmake" --build "$build" ${jobs:+-j "$jobs"} "$@"
