#!/usr/bin/env bash
# Measures 4 KiB reads with 32 commands in flight (iscsi-perf) against the storage service's
# image-file LUN and, in the same run, against tgtd serving the same kind of file (a sparse
# image of the same size in the same folder), and prints both IOPS and their ratio.
#
#   bench/iscsi_perf/run.sh [BUILD_DIR] [SECONDS] [IMAGE_MIB]
#
# Both targets listen on 127.0.0.1 only; tgtd (scripts/tgtd.sh) needs root for its control socket.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${LUMIVANE_BUILD_DIR:-$root/build}}
seconds=${2:-10}
image_mib=${3:-1024}
daemon=$build/bin/lumivane-storage-service

for tool in iscsi-perf; do
  command -v "$tool" >/dev/null || { echo "iscsi_perf: '$tool' is missing (package libiscsi-bin)" >&2; exit 1; }
done
[ -x "$daemon" ] || { echo "iscsi_perf: '$daemon' is not built" >&2; exit 1; }

work=$(mktemp -d /tmp/iscsi-perf-XXXXXX)
node_pid=""
source "$root/scripts/child_processes.sh"
source "$root/scripts/tgtd.sh"
cleanup() {
  [ -z "$node_pid" ] || stop_child "$node_pid"
  tgtd_stop
  rm -rf "$work"
}
trap cleanup EXIT

# The storage service with its demo image (sparse, written through).
"$daemon" --data "$work/node" --listen 127.0.0.1 --control-port 0 --service-port 0 \
  --iscsi-port 0 --demo-image "$image_mib" > "$work/node.out" 2>&1 &
node_pid=$!
remember_child "$node_pid" || true
while ! grep -q '^ready ' "$work/node.out"; do
  kill -0 "$node_pid" 2>/dev/null || { echo "iscsi_perf: the storage service did not start:" >&2; cat "$work/node.out" >&2; exit 1; }
  sleep 0.1
done
node_port=$(sed -n 's/^ready .*iscsi=\([0-9]*\).*/\1/p' "$work/node.out")
node_target=$(sed -n 's/^demo target=\([^ ]*\).*/\1/p' "$work/node.out")

# tgtd on a sparse image of the same size in the same folder.
tgtd_start "$work" "$image_mib"

# iscsi-perf's average IOPS for a LUN URL.
measure() {
  iscsi-perf -m 32 -b 8 -t "$1" "$2" 2>&1 | tr '\r' '\n' | sed -n 's/^ *iops average \([0-9]*\).*/\1/p' | tail -1
}

node_url="iscsi://127.0.0.1:$node_port/$node_target/0"
# A short run of each first, so that both start with warm caches.
measure 2 "$node_url" >/dev/null
measure 2 "$tgtd_url" >/dev/null
node_iops=$(measure "$seconds" "$node_url")
tgtd_iops=$(measure "$seconds" "$tgtd_url")
[ -n "$node_iops" ] && [ -n "$tgtd_iops" ] && [ "$tgtd_iops" -gt 0 ] || {
  echo "iscsi_perf: a run gave no figure (storage service '${node_iops}', tgtd '${tgtd_iops}')" >&2
  exit 1
}

echo "iscsi-perf, 4 KiB reads, 32 in flight, ${seconds} s, ${image_mib} MiB sparse image:"
echo "  storage service: $node_iops IOPS"
echo "  tgtd:            $tgtd_iops IOPS"
python3 -c "print(f'  ratio:           {$node_iops / $tgtd_iops:.2f} (goal >= 2.00)')"
echo "  load:            $(uptime)"
