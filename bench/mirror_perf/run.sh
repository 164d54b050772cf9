#!/usr/bin/env bash
# Measures writes and reads (bench-iscsi-load, the libiscsi loads of bench/iscsi_initiators),
# 4 KiB at random places with 32 in flight (and 8 for the writes) and 64 KiB in turn, a fixed
# time each, in one run against the mirrored LUN of two local nodes (lumivane-mirror-nodes,
# through node 1) with its write cache on (WCE 1: a write is held once both nodes' page caches
# have it) and off (WCE 0: durable on both nodes before GOOD), the plain image LUN of one
# storage node with WCE 0 and 1, and tgtd on a sparse file of the same size in its default mode
# (its writes cached until SYNCHRONIZE CACHE) and written through, and the disk's own durable
# 4 KiB write rate on one file and on two (bench-durable-writes: two copies on this one disk
# bound the mirror's written-through writes). Each row gives its IOPS and the CPU time per
# command of every process that serves the LUN (both nodes of the mirror; tgtd), by their
# utime+stime and, where perf is installed, by perf stat's task-clock. Then the services'
# resident memory at their start, after five runs of 64 KiB writes and after 30 s and 45 s
# idle. Prints the table, the ratios against the goals and the load average before and after.
# Then the delayed-link row: the two nodes on the network bed (root only), their
# synchronisation link through a wire that delays each packet, the mirrored writes with WCE 1
# against the round-trip time the wire adds (LINK_DELAYS, one-way milliseconds; empty for none).
#
#   bench/mirror_perf/run.sh [BUILD_DIR] [SECONDS] [SIZE_MIB]
#
# tgtd and the plain node listen on 127.0.0.1, the mirror's nodes on a free loopback block with
# the standard ports; tgtd (scripts/tgtd.sh) needs root for its control socket.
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
source "$root/scripts/child_processes.sh"
source "$root/scripts/tgtd.sh"
cleanup() {
  # The running load first, or it would outlive a script killed mid-run.
  for pid in $load_pid $mirror_pid $node_pid; do stop_child "$pid"; done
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

"$build/bin/lumivane-mirror-nodes" --nodes 2 --size "$size_mib" --block auto > "$work/mirror.out" 2>&1 &
mirror_pid=$!
remember_child "$mirror_pid" || true
"$build/bin/lumivane-storage-service" --data "$work/node" --listen 127.0.0.1 --control-port 0 \
  --service-port 0 --iscsi-port 0 --demo-image "$size_mib" > "$work/node.out" 2>&1 &
node_pid=$!
remember_child "$node_pid" || true
wait_for_line "$work/mirror.out" "mirror ready" "$mirror_pid" "the mirror"
wait_for_line "$work/node.out" "demo " "$node_pid" "the storage service"
tgtd_start "$work" "$size_mib"

blocks=$(( size_mib * 2048 ))
clock_ticks=$(getconf CLK_TCK)
# The user and system time so far of the processes PID... (all their threads), in clock ticks.
cpu_ticks() {
  local pid total=0
  for pid in "$@"; do
    # Fields 14 and 15 of the stat line, counted after the name, which may hold blanks.
    total=$(( total + $(sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }') ))
  done
  echo "$total"
}
# The resident memory of process PID in MB.
resident_mb() { awk '$1 == "VmRSS:" { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }

# Runs the load against ADDRESS PORT TARGET LUN [LOAD OPTIONS] and sets `writes` and `reads` to
# its figures (a phase left out by --only gives 0), and `cpu_us` and `perf_us` to the CPU
# microseconds per command that the processes in `cpu_pids` used over the run: from their
# utime+stime, and from perf stat's task-clock where perf is installed ("-" without), counted
# for as long as the load's phase runs from its start (so with its login, a few milliseconds).
measure() {
  local before perf_pid="" perf_out="$work/perf.out"
  rm -f "$perf_out"
  before=$(cpu_ticks $cpu_pids)
  "$build/bin/bench-iscsi-load" "${@:5}" "$1" "$2" "$3" "$4" "$blocks" "$seconds" > "$work/load.out" &
  load_pid=$!
  remember_child "$load_pid" || true
  if [ -n "$perf" ]; then
    "$perf" stat -x, -e task-clock -p "$(echo $cpu_pids | tr ' ' ,)" -o "$perf_out" -- sleep "$seconds" > /dev/null 2>&1 &
    perf_pid=$!
  fi
  wait "$load_pid" || true
  load_pid=""
  local used=$(( $(cpu_ticks $cpu_pids) - before ))
  [ -z "$perf_pid" ] || wait "$perf_pid" 2>/dev/null || true
  read -r writes reads < <(awk '$1 == "writes" { w = $2 } $1 == "reads" { r = $2 } END { print w + 0, r + 0 }' "$work/load.out")
  [ "${writes%.*}" -gt 0 ] || [ "${reads%.*}" -gt 0 ] || { echo "mirror_perf: a run gave no figure:" >&2; cat "$work/load.out" >&2; exit 1; }
  local commands
  commands=$(python3 -c "print(($writes + $reads) * $seconds)")
  cpu_us=$(python3 -c "print(f'{$used / $clock_ticks * 1e6 / $commands:.1f}')")
  perf_us=-
  if [ -n "$perf_pid" ] && [ -f "$perf_out" ]; then
    local msec
    msec=$(awk -F, '$3 == "task-clock" && $1 ~ /^[0-9.]+$/ { print $1 }' "$perf_out")
    # The window is the load's phase alone: per command of that phase.
    [ -n "$msec" ] && perf_us=$(python3 -c "print(f'{$msec * 1e3 / $commands:.1f}')")
  fi
}
perf=$(command -v perf || true)
mirror_portal=$(sed -n 's/^node 1 portal=\([^ ]*\).*/\1/p' "$work/mirror.out")
mirror_target=$(sed -n 's/^node 1 .* target=\([^ ]*\).*/\1/p' "$work/mirror.out")
mirror_pids="$(sed -n 's/^node [12] .* pid=\([0-9]*\).*/\1/p' "$work/mirror.out" | tr '\n' ' ')"
node_port=$(sed -n 's/^ready .*iscsi=\([0-9]*\).*/\1/p' "$work/node.out")
node_target=$(sed -n 's/^demo target=\([^ ]*\).*/\1/p' "$work/node.out")
# iscsi://ADDRESS:PORT/TARGET/LUN
tgtd_rest=${tgtd_url#iscsi://}
tgtd_portal=${tgtd_rest%%/*}
tgtd_target=$(echo "$tgtd_rest" | cut -d/ -f2)
mirror_lun=("${mirror_portal%:*}" "${mirror_portal##*:}" "$mirror_target" 0)
node_lun=(127.0.0.1 "$node_port" "$node_target" 0)
tgtd_lun=("${tgtd_portal%:*}" "${tgtd_portal##*:}" "$tgtd_target" 1)
# What each service holds resident before it took a command.
declare -A start_mb
for pid in $mirror_pids $node_pid; do start_mb[$pid]=$(resident_mb "$pid"); done

echo "load before: $(uptime)"
# Each row: the LUN, its write cache, the load; its IOPS and the CPU per command of every
# process of that LUN (both nodes of the mirror). tgtd's default caches its writes (WCE 1) until
# SYNCHRONIZE CACHE; written through, each write is durable before it completes, as the
# service's LUNs write with WCE 0. Every LUN is filled once, by its first row.
rows="$work/rows"
: > "$rows"
# row NAME LUN(4) [LOAD OPTIONS]: one measured row, written to the table.
row() {
  local name=$1
  shift
  measure "$@"
  local iops=$writes
  [ "${iops%.*}" -gt 0 ] || iops=$reads
  printf '%s|%s|%s|%s\n' "$name" "$iops" "$cpu_us" "$perf_us" >> "$rows"
  eval "iops_$name=$iops cpu_$name=$cpu_us"
}
random4=(--random --no-fill)
sequential64=(--request-kib 64 --no-fill)
cpu_pids=$mirror_pids
measure "${mirror_lun[@]}" --write-cache on --random --only writes
row m1_w32 "${mirror_lun[@]}" "${random4[@]}" --only writes
row m1_w8 "${mirror_lun[@]}" "${random4[@]}" --only writes --in-flight 8
row m1_r32 "${mirror_lun[@]}" "${random4[@]}" --only reads
row m1_sw "${mirror_lun[@]}" "${sequential64[@]}" --only writes
row m1_sr "${mirror_lun[@]}" "${sequential64[@]}" --only reads
row m0_w32 "${mirror_lun[@]}" --write-cache off "${random4[@]}" --only writes
row m0_w8 "${mirror_lun[@]}" "${random4[@]}" --only writes --in-flight 8
row m0_sw "${mirror_lun[@]}" "${sequential64[@]}" --only writes
cpu_pids=$node_pid
measure "${node_lun[@]}" --random --only writes
row n0_w32 "${node_lun[@]}" --write-cache off "${random4[@]}" --only writes
row n1_w32 "${node_lun[@]}" --write-cache on "${random4[@]}" --only writes
row n_r32 "${node_lun[@]}" "${random4[@]}" --only reads
cpu_pids=$tgtd_pid
measure "${tgtd_lun[@]}" --random --only writes
row t1_w32 "${tgtd_lun[@]}" "${random4[@]}" --only writes
row t1_w8 "${tgtd_lun[@]}" "${random4[@]}" --only writes --in-flight 8
row t_r32 "${tgtd_lun[@]}" "${random4[@]}" --only reads
row t1_sw "${tgtd_lun[@]}" "${sequential64[@]}" --only writes
row t_sr "${tgtd_lun[@]}" "${sequential64[@]}" --only reads
tgtd_write_through "$work"
measure "${tgtd_lun[@]}" "${random4[@]}" --only writes  # tgtd's file opened again: warmed first
row t0_w32 "${tgtd_lun[@]}" "${random4[@]}" --only writes
row t0_w8 "${tgtd_lun[@]}" "${random4[@]}" --only writes --in-flight 8
row t0_sw "${tgtd_lun[@]}" "${sequential64[@]}" --only writes
# What the disk itself gives durable 4 KiB writes: one file is tgtd's written-through load, two
# files the mirror's (both nodes' images are on this disk, each client write durable on both).
read -r disk_one disk_two < <("$build/bin/bench-durable-writes" "$work" "$size_mib" "$seconds" |
  awk '$1 == "one" { o = $3 } $1 == "two" { t = $3 } END { print o, t }')
[ -n "$disk_two" ] || { echo "mirror_perf: the disk's durable writes gave no figure" >&2; exit 1; }
# The services' resident memory: after five runs of 64 KiB writes at each LUN (the mirror's
# with its cache on), then after 30 s idle, against what each held at its start.
cpu_pids="$mirror_pids $node_pid"
for run in 1 2 3 4 5; do
  measure "${mirror_lun[@]}" --write-cache on "${sequential64[@]}" --only writes
  measure "${node_lun[@]}" "${sequential64[@]}" --only writes
done
declare -A loaded_mb idle_mb later_mb
for pid in $mirror_pids $node_pid; do loaded_mb[$pid]=$(resident_mb "$pid"); done
sleep 30
for pid in $mirror_pids $node_pid; do idle_mb[$pid]=$(resident_mb "$pid"); done
sleep 15
for pid in $mirror_pids $node_pid; do later_mb[$pid]=$(resident_mb "$pid"); done
echo "load after:  $(uptime)"

ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
echo "${seconds} s a row, ${size_mib} MiB LUNs, 4 KiB at random places (w32: writes, 32 in flight;"
echo "w8: 8 in flight; r32: reads) and 64 KiB in turn (sw, sr); CPU: microseconds per command of"
echo "every process of the LUN (both nodes of the mirror), by utime+stime and by perf's task-clock:"
printf '  %-8s %-44s %9s %9s %9s\n' "row" "LUN" "IOPS" "CPU us" "perf us"
describe() {
  case $1 in
    m1_*) echo "mirrored, WCE 1 (two nodes)" ;; m0_*) echo "mirrored, WCE 0 (two nodes)" ;;
    n0_*) echo "image LUN, WCE 0 (written through)" ;; n1_*) echo "image LUN, WCE 1" ;;
    n_*) echo "image LUN" ;; t1_*) echo "tgtd, its default (WCE 1)" ;;
    t0_*) echo "tgtd, written through" ;; t_*) echo "tgtd" ;;
  esac
}
while IFS='|' read -r name iops cpu perf_figure; do
  printf '  %-8s %-44s %9s %9s %9s\n' "${name#*_}" "$(describe "$name")" "$iops" "$cpu" "$perf_figure"
done < "$rows"
echo "the disk's durable 4 KiB writes, 32 writers a file: one file $disk_one, two files $disk_two"
echo "goals (the figure, then the goal):"
echo "  image LUN WCE 1 writes over tgtd's default            4K  $(ratio "$iops_n1_w32" "$iops_t1_w32") (>= 1.00)"
echo "  image LUN WCE 0 writes over tgtd written through      4K  $(ratio "$iops_n0_w32" "$iops_t0_w32")"
echo "  mirrored WCE 1 writes over tgtd's default             4K  $(ratio "$iops_m1_w32" "$iops_t1_w32") at 32, $(ratio "$iops_m1_w8" "$iops_t1_w8") at 8, 64K $(ratio "$iops_m1_sw" "$iops_t1_sw") (>= 0.70)"
echo "  mirrored WCE 0 writes over tgtd written through       4K  $(ratio "$iops_m0_w32" "$iops_t0_w32") at 32, $(ratio "$iops_m0_w8" "$iops_t0_w8") at 8, 64K $(ratio "$iops_m0_sw" "$iops_t0_sw") (>= 0.80 where the disk allows)"
echo "  mirrored WCE 0 writes over half the disk's two-file rate  $(ratio "$iops_m0_w32" "($disk_two / 2)") (>= 0.90: two copies on one disk bound it)"
echo "  reads over tgtd's                                     4K  image $(ratio "$iops_n_r32" "$iops_t_r32"), mirrored $(ratio "$iops_m1_r32" "$iops_t_r32"); 64K mirrored $(ratio "$iops_m1_sr" "$iops_t_sr") (>= 3.00 at 4K)"
echo "  CPU per 4K write over tgtd's, same cache mode         image WCE 0 $(ratio "$cpu_n0_w32" "$cpu_t0_w32"), WCE 1 $(ratio "$cpu_n1_w32" "$cpu_t1_w32") (<= 1.00); mirrored WCE 0 $(ratio "$cpu_m0_w32" "$cpu_t0_w32"), WCE 1 $(ratio "$cpu_m1_w32" "$cpu_t1_w32") (<= 2.00)"
echo "  CPU per 4K read over tgtd's                           image $(ratio "$cpu_n_r32" "$cpu_t_r32"), mirrored $(ratio "$cpu_m1_r32" "$cpu_t_r32") (<= 0.30)"
echo "resident memory (MB): at the start, after five runs of 64 KiB writes, after 30 s and 45 s idle (goal: within 32 of the start at 30 s):"
for pid in $mirror_pids $node_pid; do
  what="image node"
  for n in 1 2; do
    [ "$pid" = "$(sed -n "s/^node $n .* pid=\([0-9]*\).*/\1/p" "$work/mirror.out")" ] && what="mirror node $n"
  done
  printf '  %-12s %6s %6s %6s %6s (30 s idle over start %+d)\n' "$what" "${start_mb[$pid]}" \
    "${loaded_mb[$pid]}" "${idle_mb[$pid]}" "${later_mb[$pid]}" "$(( ${idle_mb[$pid]} - ${start_mb[$pid]} ))"
done

# The loopback mirror holds the nodes' addresses lock, which the bed's mirror takes too.
stop_child "$mirror_pid"
mirror_pid=""
if [ "$(id -u)" -ne 0 ]; then
  echo "delayed link: skipped (the network bed needs root)"
  exit 0
fi
echo "delayed synchronisation link (mirrored writes with WCE 1, 4 KiB random, 32 in flight):"
for one_way in ${LINK_DELAYS-0 1 5 20}; do
  "$build/bin/lumivane-mirror-nodes" --nodes 2 --size "$size_mib" --delay "$one_way" > "$work/delayed.out" 2>&1 &
  mirror_pid=$!
  remember_child "$mirror_pid" || true
  wait_for_line "$work/delayed.out" "mirror ready" "$mirror_pid" "the mirror on the network bed"
  portal=$(sed -n 's/^node 1 portal=\([^ ]*\).*/\1/p' "$work/delayed.out")
  target=$(sed -n 's/^node 1 .* target=\([^ ]*\).*/\1/p' "$work/delayed.out")
  measure "${portal%:*}" "${portal##*:}" "$target" 0 --write-cache on "${random4[@]}"
  stop_child "$mirror_pid"
  mirror_pid=""
  echo "  round trip +$(( 2 * one_way )) ms: writes $writes IOPS"
done
