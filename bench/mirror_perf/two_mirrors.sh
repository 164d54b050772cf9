# Sourced by the scripts that compare two builds' mirrors (side_by_side.sh, handoffs.sh), with
# NAME, the script's name that begins its messages, set in `name`. TakeArguments USAGE ARGS
# reads BUILD_A BUILD_B [SECONDS] [ROUNDS] [SIZE_MIB] into `builds`, `seconds`, `rounds` (5
# unless `default_rounds` says) and `size_mib`, checks them and the builds' programs, and makes
# `work`. StartTwoMirrors then starts a two-node mirror of each build at once
# (lumivane-mirror-nodes, each on a free loopback block of its own, printing into
# $work/mirror0.out and $work/mirror1.out) and waits until both are ready. Their processes are
# added to `pids` (and remembered, scripts/child_processes.sh), which the EXIT trap set here
# ends before it removes `work`.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/child_processes.sh"

TakeArguments() {
  local usage=$1 number build program
  shift
  [ $# -ge 2 ] || { echo "usage: $usage" >&2; exit 2; }
  builds=("$1" "$2")
  seconds=${3:-10}
  rounds=${4:-${default_rounds:-5}}
  size_mib=${5:-256}
  for number in "$seconds" "$rounds" "$size_mib"; do
    case $number in
      '' | *[!0-9]* | 0) echo "$name: '$number' is not a positive whole number" >&2; exit 2 ;;
    esac
  done
  for build in "${builds[@]}"; do
    for program in lumivane-mirror-nodes bench-iscsi-load; do
      [ -x "$build/bin/$program" ] || { echo "$name: '$build/bin/$program' is not built" >&2; exit 1; }
    done
  done
  work=$(mktemp -d "/tmp/mirror-$name-XXXXXX")
}

pids=()
work=""
StopEverything() {
  for pid in "${pids[@]}"; do stop_child "$pid"; done
  [ -z "$work" ] || rm -rf "$work"
}
trap StopEverything EXIT

StartTwoMirrors() {
  local i
  for i in 0 1; do
    "${builds[$i]}/bin/lumivane-mirror-nodes" --nodes 2 --size "$size_mib" --block auto \
      > "$work/mirror$i.out" 2>&1 &
    pids+=($!)
    remember_child "$!" || true
  done
  for i in 0 1; do
    while ! grep -q '^mirror ready' "$work/mirror$i.out"; do
      kill -0 "${pids[$i]}" 2>/dev/null || { echo "$name: mirror $i did not start:" >&2; cat "$work/mirror$i.out" >&2; exit 1; }
      sleep 0.2
    done
  done
}
