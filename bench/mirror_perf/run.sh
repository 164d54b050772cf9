#!/usr/bin/env bash
# Measures 4 KiB writes and 4 KiB reads with 32 in flight (bench-iscsi-load, the libiscsi loads
# of bench/iscsi_initiators), a fixed time each, in one run against the mirrored LUN of two
# local nodes (lumivane-mirror-nodes, through node 1), the plain image LUN of one storage node,
# and tgtd on a sparse file of the same size; prints the six IOPS figures and the ratios of
# the mirrored LUN over tgtd, and before them tgtd's writes once more with its file written
# through, as the service writes its image files, and the ratios of the mirrored and of the
# one node's writes over those (the one node's is the like-for-like figure: both durable, one
# copy each). Then the delayed-link row: the two nodes on the network bed (root only), their
# synchronisation link through a wire that delays each packet, the mirrored writes against the
# round-trip time the wire adds (LINK_DELAYS, one-way milliseconds).
#
#   bench/mirror_perf/run.sh [BUILD_DIR] [SECONDS] [SIZE_MIB]
#
# tgtd and the plain node listen on 127.0.0.1, the mirror's nodes on 127.1.0.1 and 127.1.0.2
# with the standard ports; tgtd (scripts/tgtd.sh) needs root for its control socket.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${LUMIVANE_BUILD_DIR:-$root/build}}
seconds=${2:-10}
size_mib=${3:-256}
for number in "$seconds" "$size_mib"; do
  case $number in
    '' | *[!0-9]* | 0) echo "mirror_perf: '$number' is not a positive whole number" >&2
      echo "usage: bench/mirror_perf/run.sh [BUILD_DIR] [SECONDS] [SIZE_MIB]" >&2; exit 2 ;;
  esac
done
for program in lumivane-mirror-nodes lumivane-storage-service bench-iscsi-load; do
  [ -x "$build/bin/$program" ] || { echo "mirror_perf: '$build/bin/$program' is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/mirror-perf-XXXXXX)
mirror_pid=""
node_pid=""
load_pid=""
source "$root/scripts/tgtd.sh"
cleanup() {
  # The running load first, or it would outlive a script killed mid-run.
  for pid in $load_pid $mirror_pid $node_pid; do
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  tgtd_stop
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until `file` has a line starting with `prefix`, or says what `pid` printed before it ended.
wait_for_line() {
  local file=$1 prefix=$2 pid=$3 what=$4
  while ! grep -q "^$prefix" "$file"; do
    kill -0 "$pid" 2>/dev/null || { echo "mirror_perf: $what did not start:" >&2; cat "$file" >&2; exit 1; }
    sleep 0.2
  done
}

"$build/bin/lumivane-mirror-nodes" --nodes 2 --size "$size_mib" > "$work/mirror.out" 2>&1 &
mirror_pid=$!
"$build/bin/lumivane-storage-service" --data "$work/node" --listen 127.0.0.1 --control-port 0 \
  --service-port 0 --iscsi-port 0 --demo-image "$size_mib" > "$work/node.out" 2>&1 &
node_pid=$!
wait_for_line "$work/mirror.out" "mirror ready" "$mirror_pid" "the mirror"
wait_for_line "$work/node.out" "demo " "$node_pid" "the storage service"
tgtd_start "$work" "$size_mib"

blocks=$(( size_mib * 2048 ))
# Runs the load against ADDRESS PORT TARGET LUN and sets `writes` and `reads` to its figures.
measure() {
  "$build/bin/bench-iscsi-load" "$1" "$2" "$3" "$4" "$blocks" "$seconds" > "$work/load.out" &
  load_pid=$!
  wait "$load_pid" || true
  load_pid=""
  read -r writes reads < <(awk '$1 == "writes" { w = $2 } $1 == "reads" { r = $2 } END { print w, r }' "$work/load.out")
}
mirror_portal=$(sed -n 's/^node 1 portal=\([^ ]*\).*/\1/p' "$work/mirror.out")
mirror_target=$(sed -n 's/^node 1 .* target=\([^ ]*\).*/\1/p' "$work/mirror.out")
node_port=$(sed -n 's/^ready .*iscsi=\([0-9]*\).*/\1/p' "$work/node.out")
node_target=$(sed -n 's/^demo target=\([^ ]*\).*/\1/p' "$work/node.out")
# iscsi://ADDRESS:PORT/TARGET/LUN
tgtd_rest=${tgtd_url#iscsi://}
tgtd_portal=${tgtd_rest%%/*}
tgtd_target=$(echo "$tgtd_rest" | cut -d/ -f2)

measure "${mirror_portal%:*}" "${mirror_portal##*:}" "$mirror_target" 0
mirror_writes=$writes mirror_reads=$reads
measure 127.0.0.1 "$node_port" "$node_target" 0
node_writes=$writes node_reads=$reads
measure "${tgtd_portal%:*}" "${tgtd_portal##*:}" "$tgtd_target" 1
tgtd_writes=$writes tgtd_reads=$reads
# The service's image files are written through (each write durable before it completes), tgtd's
# file by default is not: its writes are measured once more with the same durability.
tgtd_write_through "$work"
measure "${tgtd_portal%:*}" "${tgtd_portal##*:}" "$tgtd_target" 1
tgtd_durable_writes=$writes
for figure in "$mirror_writes" "$mirror_reads" "$node_writes" "$node_reads" "$tgtd_writes" "$tgtd_reads" \
  "$tgtd_durable_writes"; do
  [ -n "$figure" ] && [ "${figure%.*}" -gt 0 ] || { echo "mirror_perf: a run gave no figure" >&2; exit 1; }
done

echo "4 KiB requests, 32 in flight, ${seconds} s each, ${size_mib} MiB LUNs:"
echo "  mirrored LUN (two nodes): writes $mirror_writes IOPS, reads $mirror_reads IOPS"
echo "  image LUN (one node):     writes $node_writes IOPS, reads $node_reads IOPS"
echo "  tgtd:                     writes $tgtd_writes IOPS, reads $tgtd_reads IOPS"
echo "  tgtd, written through:    writes $tgtd_durable_writes IOPS"
python3 -c "print(f'ratio writes over tgtd written through {$mirror_writes / $tgtd_durable_writes:.2f}')"
python3 -c "print(f'ratio image LUN writes over tgtd written through {$node_writes / $tgtd_durable_writes:.2f}')"
python3 -c "print(f'ratio writes {$mirror_writes / $tgtd_writes:.2f} (goal >= 0.50)')"
python3 -c "print(f'ratio reads {$mirror_reads / $tgtd_reads:.2f} (goal >= 1.00)')"

# The loopback mirror holds the nodes' addresses lock, which the bed's mirror takes too.
kill -TERM "$mirror_pid" && wait "$mirror_pid" || true
mirror_pid=""
if [ "$(id -u)" -ne 0 ]; then
  echo "delayed link: skipped (the network bed needs root)"
  exit 0
fi
echo "delayed synchronisation link (mirrored writes, 4 KiB, 32 in flight):"
for one_way in ${LINK_DELAYS:-0 1 5 20}; do
  "$build/bin/lumivane-mirror-nodes" --nodes 2 --size "$size_mib" --delay "$one_way" > "$work/delayed.out" 2>&1 &
  mirror_pid=$!
  wait_for_line "$work/delayed.out" "mirror ready" "$mirror_pid" "the mirror on the network bed"
  portal=$(sed -n 's/^node 1 portal=\([^ ]*\).*/\1/p' "$work/delayed.out")
  target=$(sed -n 's/^node 1 .* target=\([^ ]*\).*/\1/p' "$work/delayed.out")
  measure "${portal%:*}" "${portal##*:}" "$target" 0
  kill -TERM "$mirror_pid" && wait "$mirror_pid" || true
  mirror_pid=""
  [ -n "$writes" ] || { echo "mirror_perf: the delayed run gave no figure" >&2; exit 1; }
  echo "  round trip +$(( 2 * one_way )) ms: writes $writes IOPS"
done
