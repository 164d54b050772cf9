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

[ $# -ge 2 ] || { echo "usage: bench/mirror_perf/side_by_side.sh BUILD_A BUILD_B [SECONDS] [ROUNDS] [SIZE_MIB]" >&2; exit 2; }
builds=("$1" "$2")
seconds=${3:-10}
rounds=${4:-5}
size_mib=${5:-256}
for number in "$seconds" "$rounds" "$size_mib"; do
  case $number in
    '' | *[!0-9]* | 0) echo "side_by_side: '$number' is not a positive whole number" >&2; exit 2 ;;
  esac
done
for build in "${builds[@]}"; do
  for program in lumivane-mirror-nodes bench-iscsi-load; do
    [ -x "$build/bin/$program" ] || { echo "side_by_side: '$build/bin/$program' is not built" >&2; exit 1; }
  done
done

work=$(mktemp -d /tmp/mirror-side-by-side-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

for i in 0 1; do
  "${builds[$i]}/bin/lumivane-mirror-nodes" --nodes 2 --size "$size_mib" --block auto \
    > "$work/mirror$i.out" 2>&1 &
  pids+=($!)
done
for i in 0 1; do
  while ! grep -q '^mirror ready' "$work/mirror$i.out"; do
    kill -0 "${pids[$i]}" 2>/dev/null || { echo "side_by_side: mirror $i did not start:" >&2; cat "$work/mirror$i.out" >&2; exit 1; }
    sleep 0.2
  done
done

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
