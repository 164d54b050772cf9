#!/usr/bin/env bash
# Measures writes and reads with 32 in flight (bench-iscsi-load, the libiscsi loads of
# bench/iscsi_initiators), 4 KiB at random places and 64 KiB in turn, a fixed time each, in one
# run against the mirrored LUN of two local nodes (lumivane-mirror-nodes, through node 1) with
# its write cache on (WCE 1: a write is held once both nodes' page caches have it) and off
# (WCE 0: durable on both nodes before GOOD), the plain image LUN of one storage node (written
# through), and tgtd on a sparse file of the same size in its default mode (its writes cached
# until SYNCHRONIZE CACHE) and written through, and the disk's own durable 4 KiB write rate on
# one file and on two (bench-durable-writes: two copies on this one disk bound the mirror's
# written-through writes); prints the table, the ratios against the goals and the load average
# before and after. Then the delayed-link row: the two nodes on the network bed (root only),
# their synchronisation link through a wire that delays each packet, the mirrored writes with
# WCE 1 against the round-trip time the wire adds (LINK_DELAYS, one-way milliseconds).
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
for program in lumivane-mirror-nodes lumivane-storage-service bench-iscsi-load bench-durable-writes; do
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
# Runs the load against ADDRESS PORT TARGET LUN [LOAD OPTIONS] and sets `writes` and `reads` to
# its figures.
measure() {
  "$build/bin/bench-iscsi-load" "${@:5}" "$1" "$2" "$3" "$4" "$blocks" "$seconds" > "$work/load.out" &
  load_pid=$!
  wait "$load_pid" || true
  load_pid=""
  read -r writes reads < <(awk '$1 == "writes" { w = $2 } $1 == "reads" { r = $2 } END { print w, r }' "$work/load.out")
  for figure in "$writes" "$reads"; do
    [ -n "$figure" ] && [ "${figure%.*}" -gt 0 ] || { echo "mirror_perf: a run gave no figure:" >&2; cat "$work/load.out" >&2; exit 1; }
  done
}
mirror_portal=$(sed -n 's/^node 1 portal=\([^ ]*\).*/\1/p' "$work/mirror.out")
mirror_target=$(sed -n 's/^node 1 .* target=\([^ ]*\).*/\1/p' "$work/mirror.out")
node_port=$(sed -n 's/^ready .*iscsi=\([0-9]*\).*/\1/p' "$work/node.out")
node_target=$(sed -n 's/^demo target=\([^ ]*\).*/\1/p' "$work/node.out")
# iscsi://ADDRESS:PORT/TARGET/LUN
tgtd_rest=${tgtd_url#iscsi://}
tgtd_portal=${tgtd_rest%%/*}
tgtd_target=$(echo "$tgtd_rest" | cut -d/ -f2)
mirror_lun=("${mirror_portal%:*}" "${mirror_portal##*:}" "$mirror_target" 0)
node_lun=(127.0.0.1 "$node_port" "$node_target" 0)
tgtd_lun=("${tgtd_portal%:*}" "${tgtd_portal##*:}" "$tgtd_target" 1)

echo "load before: $(uptime)"
# Each row: the LUN, its mode, then the 4 KiB random load and the 64 KiB sequential one; every LUN
# is filled once, by its first row. tgtd's default caches its writes (WCE 1) until SYNCHRONIZE
# CACHE; written through, each write is durable before it completes, as the service's image
# LUN writes and the mirror with WCE 0.
random4=(--random)
sequential64=(--request-kib 64 --no-fill)
measure "${mirror_lun[@]}" --write-cache on "${random4[@]}"
m1_w=$writes m1_r=$reads
measure "${mirror_lun[@]}" "${sequential64[@]}"
m1_sw=$writes m1_sr=$reads
measure "${mirror_lun[@]}" --write-cache off --no-fill "${random4[@]}"
m0_w=$writes m0_r=$reads
measure "${mirror_lun[@]}" "${sequential64[@]}"
m0_sw=$writes
measure "${node_lun[@]}" "${random4[@]}"
n_w=$writes n_r=$reads
measure "${tgtd_lun[@]}" "${random4[@]}"
t_w=$writes t_r=$reads
measure "${tgtd_lun[@]}" "${sequential64[@]}"
t_sw=$writes t_sr=$reads
tgtd_write_through "$work"
measure "${tgtd_lun[@]}" --no-fill "${random4[@]}"
tw_w=$writes
measure "${tgtd_lun[@]}" "${sequential64[@]}"
tw_sw=$writes
# What the disk itself gives durable 4 KiB writes: one file is tgtd's written-through load, two
# files the mirror's (both nodes' images are on this disk, each client write durable on both).
read -r disk_one disk_two < <("$build/bin/bench-durable-writes" "$work" "$size_mib" "$seconds" |
  awk '$1 == "one" { o = $3 } $1 == "two" { t = $3 } END { print o, t }')
[ -n "$disk_two" ] || { echo "mirror_perf: the disk's durable writes gave no figure" >&2; exit 1; }
echo "load after:  $(uptime)"

ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
echo "32 in flight, ${seconds} s each, ${size_mib} MiB LUNs (IOPS; 4 KiB random, 64 KiB sequential):"
printf '  %-34s %9s %9s %9s %9s\n' "" "4K write" "4K read" "64K write" "64K read"
printf '  %-34s %9s %9s %9s %9s\n' "mirrored LUN, WCE 1 (two nodes)" "$m1_w" "$m1_r" "$m1_sw" "$m1_sr"
printf '  %-34s %9s %9s %9s %9s\n' "mirrored LUN, WCE 0 (two nodes)" "$m0_w" "$m0_r" "$m0_sw" "-"
printf '  %-34s %9s %9s %9s %9s\n' "image LUN, written through" "$n_w" "$n_r" "-" "-"
printf '  %-34s %9s %9s %9s %9s\n' "tgtd, its default (WCE 1)" "$t_w" "$t_r" "$t_sw" "$t_sr"
printf '  %-34s %9s %9s %9s %9s\n' "tgtd, written through" "$tw_w" "-" "$tw_sw" "-"
echo "the disk's durable 4 KiB writes, 32 writers a file: one file $disk_one, two files $disk_two"
echo "ratio mirrored writes WCE 1 over tgtd's default     4K $(ratio "$m1_w" "$t_w"), 64K $(ratio "$m1_sw" "$t_sw") (goal >= 0.50)"
echo "ratio mirrored writes WCE 0 over tgtd written through 4K $(ratio "$m0_w" "$tw_w"), 64K $(ratio "$m0_sw" "$tw_sw") (goal >= 0.80)"
echo "ratio mirrored reads over tgtd's                      4K $(ratio "$m1_r" "$t_r"), 64K $(ratio "$m1_sr" "$t_sr") (goal >= 1.50)"
echo "ratio mirrored writes WCE 0 over half the disk's two-file rate 4K $(ratio "$m0_w" "($disk_two / 2)") (two copies on one disk bound it)"
echo "ratio image LUN writes over tgtd written through      4K $(ratio "$n_w" "$tw_w")"
echo "ratio image LUN reads over tgtd's                     4K $(ratio "$n_r" "$t_r")"

# The loopback mirror holds the nodes' addresses lock, which the bed's mirror takes too.
kill -TERM "$mirror_pid" && wait "$mirror_pid" || true
mirror_pid=""
if [ "$(id -u)" -ne 0 ]; then
  echo "delayed link: skipped (the network bed needs root)"
  exit 0
fi
echo "delayed synchronisation link (mirrored writes with WCE 1, 4 KiB random, 32 in flight):"
for one_way in ${LINK_DELAYS:-0 1 5 20}; do
  "$build/bin/lumivane-mirror-nodes" --nodes 2 --size "$size_mib" --delay "$one_way" > "$work/delayed.out" 2>&1 &
  mirror_pid=$!
  wait_for_line "$work/delayed.out" "mirror ready" "$mirror_pid" "the mirror on the network bed"
  portal=$(sed -n 's/^node 1 portal=\([^ ]*\).*/\1/p' "$work/delayed.out")
  target=$(sed -n 's/^node 1 .* target=\([^ ]*\).*/\1/p' "$work/delayed.out")
  measure "${portal%:*}" "${portal##*:}" "$target" 0 --write-cache on "${random4[@]}"
  kill -TERM "$mirror_pid" && wait "$mirror_pid" || true
  mirror_pid=""
  echo "  round trip +$(( 2 * one_way )) ms: writes $writes IOPS"
done
