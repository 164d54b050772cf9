# The one start of tgtd that the benchmarks and the conformance comparison share: sourced, not
# run. tgtd needs root for its control socket. It sources child_processes.sh beside it, which
# signals tgtd only while its number still names it.
#
#   tgtd_start WORK_DIR IMAGE_MIB [ADDRESS]   # a sparse IMAGE_MIB file in WORK_DIR served as
#                                             # LUN 1 of one target on ADDRESS (127.0.0.1) at a
#                                             # free port; sets tgtd_url and tgtd_pid
#   tgtd_write_through WORK_DIR               # serves the same file again with every write made
#                                             # durable before it completes (O_SYNC), as the
#                                             # storage service's image files are written
#   tgtd_stop                                 # ends it (also safe when it never started)

source "$(dirname "${BASH_SOURCE[0]}")/child_processes.sh"
tgtd_pid=""
tgtd_url=""
tgtd_control_port=$(( 10000 + $$ % 20000 ))  # tgtd takes its control port below 32768

tgtd_free_port() {
  python3 -c 'import socket, sys; s = socket.socket(); s.bind((sys.argv[1], 0)); print(s.getsockname()[1])' "$1"
}

tgtd_start() {
  local work=$1 image_mib=$2 address=${3:-127.0.0.1}
  local tool
  for tool in tgtd tgtadm python3; do
    command -v "$tool" >/dev/null || { echo "tgtd: '$tool' is missing (package tgt)" >&2; return 1; }
  done
  local port target=iqn.2026-12.local.lumivane:tgtd-bench attempt
  port=$(tgtd_free_port "$address")
  # A control port another tgtd already answers on would put our target into that tgtd, while
  # ours ends at once: the next free one is taken.
  while tgtadm -C "$tgtd_control_port" --op show --mode sys >/dev/null 2>&1; do
    tgtd_control_port=$(( tgtd_control_port + 1 ))
  done
  truncate -s "${image_mib}M" "$work/tgtd.img"
  tgtd -f -C "$tgtd_control_port" --iscsi portal="$address:$port" > "$work/tgtd.out" 2>&1 &
  tgtd_pid=$!
  remember_child "$tgtd_pid" || true
  for attempt in $(seq 1 50); do
    tgtadm -C "$tgtd_control_port" --lld iscsi --op new --mode target --tid 1 -T "$target" 2>/dev/null && break
    kill -0 "$tgtd_pid" 2>/dev/null || { echo "tgtd did not start:" >&2; cat "$work/tgtd.out" >&2; return 1; }
    sleep 0.1
  done
  tgtadm -C "$tgtd_control_port" --lld iscsi --op new --mode logicalunit --tid 1 --lun 1 -b "$work/tgtd.img"
  tgtadm -C "$tgtd_control_port" --lld iscsi --op bind --mode target --tid 1 -I ALL
  tgtd_url="iscsi://$address:$port/$target/1"
}

tgtd_write_through() {
  local work=$1
  tgtadm -C "$tgtd_control_port" --lld iscsi --op delete --mode logicalunit --tid 1 --lun 1
  tgtadm -C "$tgtd_control_port" --lld iscsi --op new --mode logicalunit --tid 1 --lun 1 -b "$work/tgtd.img" \
    --bsoflags sync
}

tgtd_stop() {
  [ -n "$tgtd_pid" ] || return 0
  # A tgtd that answers the shutdown may still stay up (one was found running after its run): it
  # gets 5 s to go, then is killed.
  tgtadm -C "$tgtd_control_port" --op delete --mode system >/dev/null 2>&1 || true
  local attempt
  for attempt in $(seq 1 50); do
    kill -0 "$tgtd_pid" 2>/dev/null || break
    sleep 0.1
  done
  signal_child KILL "$tgtd_pid" || true
  wait "$tgtd_pid" 2>/dev/null || true
  tgtd_pid=""
}
