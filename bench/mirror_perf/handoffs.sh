#!/usr/bin/env bash
# Measures what a mirrored write and read cost in hand-overs between threads, for two builds in
# turn: a two-node mirror of each build up at once (lumivane-mirror-nodes on a free loopback
# block of its own), both LUNs filled once, then ROUNDS rounds of the same load
# (bench-iscsi-load, 32 in flight; LOAD_OPTIONS, by default 4 KiB at random places with the
# write cache on) against each mirror, A then B in odd rounds and B then A in even ones. While a
# load writes, and again while it reads, `perf stat` counts each node's futex calls and context
# switches; each round prints the IOPS and those counts per command of both builds with the
# load average, then the means over the rounds and B's over A's. The counting windows start
# with the load and last as long as its phases, so they include its login (a few
# milliseconds).
#
#   [LOAD_OPTIONS=...] bench/mirror_perf/handoffs.sh BUILD_A BUILD_B [SECONDS] [ROUNDS] [SIZE_MIB]
#
# Needs perf with the syscall tracepoints (root, or a perf_event_paranoid that allows it).
set -euo pipefail

name=handoffs
default_rounds=4
source "$(dirname "$0")/two_mirrors.sh"
TakeArguments "bench/mirror_perf/handoffs.sh BUILD_A BUILD_B [SECONDS] [ROUNDS] [SIZE_MIB]" "$@"
command -v perf > /dev/null || { echo "handoffs: perf is not installed" >&2; exit 1; }
StartTwoMirrors

blocks=$(( size_mib * 2048 ))
read -r -a load_options <<< "${LOAD_OPTIONS:---random --write-cache on}"
portal() { sed -n 's/^node 1 portal=\([^ ]*\).*/\1/p' "$work/mirror$1.out"; }
target() { sed -n 's/^node 1 .* target=\([^ ]*\).*/\1/p' "$work/mirror$1.out"; }
node_pid() { sed -n "s/^node $2 .* pid=\([0-9]*\).*/\1/p" "$work/mirror$1.out"; }

# Fills each LUN once, so that reads find data and writes overwrite it.
for i in 0 1; do
  p=$(portal "$i")
  "${builds[$i]}/bin/bench-iscsi-load" "${p%:*}" "${p##*:}" "$(target "$i")" 0 "$blocks" 1 \
    "${load_options[@]}" > /dev/null
done

# Counts the futex calls and context switches of process $1 for $2 seconds into file $3.
count() {
  perf stat -x, -e syscalls:sys_enter_futex,context-switches -p "$1" -- sleep "$2" 2> "$3" > /dev/null
}

sums="$work/sums"
: > "$sums"
echo "futex calls and context switches per command (node 1, node 2), ${LOAD_OPTIONS:---random --write-cache on}, 32 in flight, ${seconds} s a phase:"
for round in $(seq 1 "$rounds"); do
  order="0 1"
  [ $(( round % 2 )) -eq 0 ] && order="1 0"
  line="  round $round:"
  for i in $order; do
    p=$(portal "$i")
    "${builds[$i]}/bin/bench-iscsi-load" "${p%:*}" "${p##*:}" "$(target "$i")" 0 "$blocks" \
      "$seconds" --no-fill "${load_options[@]}" > "$work/load$i.out" &
    load=$!
    pids+=($load)
    remember_child "$load" || true
    for phase in write read; do
      counters=()
      for node in 1 2; do
        count "$(node_pid "$i" "$node")" "$seconds" "$work/$phase$node.stat" &
        counters+=($!)
      done
      wait "${counters[@]}"
    done
    wait "$load"
    unset 'pids[-1]'
    writes=$(awk '$1 == "writes" { print $2 }' "$work/load$i.out")
    reads=$(awk '$1 == "reads" { print $2 }' "$work/load$i.out")
    [ -n "$writes" ] && [ -n "$reads" ] || { echo "handoffs: round $round of build $i gave no figure" >&2; exit 1; }
    figures=$(python3 - "$writes" "$reads" "$seconds" "$work" <<'EOF'
import sys
writes, reads, seconds, work = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
def count(phase, node, event):
    for line in open(f"{work}/{phase}{node}.stat"):
        fields = line.strip().split(",")
        if len(fields) > 2 and fields[2] == event:
            return float(fields[0])
    return float("nan")
out = [writes, reads]
for phase, rate in (("write", writes), ("read", reads)):
    for event in ("syscalls:sys_enter_futex", "context-switches"):
        for node in (1, 2):
            out.append(count(phase, node, event) / (rate * seconds))
print(" ".join(f"{v:.2f}" for v in out))
EOF
)
    echo "$i $figures" >> "$sums"
    read -r w r wf1 wf2 wc1 wc2 rf1 rf2 rc1 rc2 <<< "$figures"
    line+=" $([ "$i" -eq 0 ] && echo A || echo B) writes ${w%.*} IOPS futex $wf1/$wf2 switches $wc1/$wc2, reads ${r%.*} IOPS futex $rf1/$rf2 switches $rc1/$rc2;"
  done
  echo "$line (load average $(cut -d' ' -f1-3 /proc/loadavg))"
done
echo "  A: ${builds[0]}"
echo "  B: ${builds[1]}"
python3 - "$sums" <<'EOF'
import sys
rows = {0: [], 1: []}
for line in open(sys.argv[1]):
    fields = line.split()
    rows[int(fields[0])].append([float(v) for v in fields[1:]])
names = ["write IOPS", "read IOPS", "futex/write node 1", "futex/write node 2",
         "switches/write node 1", "switches/write node 2", "futex/read node 1",
         "futex/read node 2", "switches/read node 1", "switches/read node 2"]
for k, name in enumerate(names):
    a = sum(r[k] for r in rows[0]) / len(rows[0])
    b = sum(r[k] for r in rows[1]) / len(rows[1])
    print(f"  {name:22s} mean A {a:10.2f}  mean B {b:10.2f}  B over A {b / a if a else float('nan'):.3f}")
EOF
