#!/usr/bin/env bash
# Measures the mirrored writes and reads of two builds side by side: a two-node mirror of each
# build up at once (lumivane-mirror-nodes on a free loopback block of its own), and the same
# load (bench-iscsi-load, 32 in flight: 4 KiB requests in turn, or what LOAD_OPTIONS gives, e.g.
# "--request-kib 64 --no-fill" or "--random") against each mirror in turn, ROUNDS times, A then
# B in odd rounds and B then A in even ones, so that the machine's other work weighs on both
# alike. (Both loads at the same moment favour one mirror over the other even when the builds
# are the same: 11 % at a load average of 100.) Prints each round's write and read IOPS of both
# builds with the load average, then the means and their ratios.
#
#   [LOAD_OPTIONS=...] bench/mirror_perf/side_by_side.sh BUILD_A BUILD_B [SECONDS] [ROUNDS] [SIZE_MIB]
set -euo pipefail

name=side_by_side
source "$(dirname "$0")/two_mirrors.sh"
TakeArguments "bench/mirror_perf/side_by_side.sh BUILD_A BUILD_B [SECONDS] [ROUNDS] [SIZE_MIB]" "$@"
StartTwoMirrors

blocks=$(( size_mib * 2048 ))
read -r -a load_options <<< "${LOAD_OPTIONS:-}"
sum=(0 0)
read_sum=(0 0)
echo "writes and reads (${LOAD_OPTIONS:-4 KiB in turn}), 32 in flight, ${seconds} s each a build and round, the builds in turn:"
for round in $(seq 1 "$rounds"); do
  order="0 1"
  [ $(( round % 2 )) -eq 0 ] && order="1 0"
  for i in $order; do
    portal=$(sed -n 's/^node 1 portal=\([^ ]*\).*/\1/p' "$work/mirror$i.out")
    target=$(sed -n 's/^node 1 .* target=\([^ ]*\).*/\1/p' "$work/mirror$i.out")
    "${builds[$i]}/bin/bench-iscsi-load" "${portal%:*}" "${portal##*:}" "$target" 0 "$blocks" \
      "$seconds" "${load_options[@]}" > "$work/load$i.out" &
    pids+=($!)
    remember_child "$!" || true
    wait "${pids[-1]}"
    unset 'pids[-1]'
  done
  figures=()
  for i in 0 1; do
    writes=$(awk '$1 == "writes" { print $2 }' "$work/load$i.out")
    reads=$(awk '$1 == "reads" { print $2 }' "$work/load$i.out")
    [ -n "$writes" ] && [ -n "$reads" ] || { echo "side_by_side: round $round of build $i gave no figure" >&2; exit 1; }
    figures+=("$writes/$reads")
    sum[$i]=$(( ${sum[$i]} + ${writes%.*} ))
    read_sum[$i]=$(( ${read_sum[$i]} + ${reads%.*} ))
  done
  echo "  round $round: writes/reads A ${figures[0]} IOPS, B ${figures[1]} IOPS (load average $(cut -d' ' -f1-3 /proc/loadavg))"
done
echo "  A: ${builds[0]}"
echo "  B: ${builds[1]}"
python3 -c "print(f'  writes: mean A {${sum[0]} / $rounds:.0f} IOPS, mean B {${sum[1]} / $rounds:.0f} IOPS, B over A {${sum[1]} / ${sum[0]}:.3f}')"
python3 -c "print(f'  reads:  mean A {${read_sum[0]} / $rounds:.0f} IOPS, mean B {${read_sum[1]} / $rounds:.0f} IOPS, B over A {${read_sum[1]} / ${read_sum[0]}:.3f}')"
