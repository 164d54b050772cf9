#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the tree and runs the suite's main job: one local
# storage node on loopback serving a demo image-file disk over iSCSI, with its control protocol,
# and the management console logged in to it in a window. Without a display the node runs alone.
# Ctrl-C, or closing the console, stops both.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${LUMIVANE_BUILD_DIR:-$root/build}
source "$root/scripts/child_processes.sh"
"$root/scripts/install-deps"
"$root/scripts/build"

data=${LUMIVANE_NODE_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/lumivane/storage-node}
echo "run.sh: starting a storage node with its data in $data"
fifo=$(mktemp -u "${TMPDIR:-/tmp}/lumivane-run.XXXXXX")
mkfifo -m 0600 "$fifo"
"$build/bin/lumivane-storage-service" --data "$data" --listen 127.0.0.1 --demo-image 1024 \
  --discovery-port 3261 >"$fifo" &
node=$!
exec 3<"$fifo"
rm -f "$fifo"
remember_child "$node" || true
console=
stop() {
  trap - INT TERM EXIT
  # Each only while its number still names it: one that ended is never signalled.
  [ -z "$console" ] || signal_child TERM "$console" || true
  signal_child TERM "$node" || true
  wait 2>/dev/null || true
}
trap 'stop; exit 130' INT TERM
trap stop EXIT

show() {
  case $1 in
    ready\ *)
      echo "iSCSI portal   127.0.0.1:${1##*iscsi=}"
      control=${1#ready control=}
      control=${control%% *}
      echo "control port   127.0.0.1:$control (login root; password in $data/control_password)"
      ;;
    discovery\ *) echo "LAN discovery  UDP port ${1#discovery port=} (the console's Add Server finds the node)" ;;
    demo\ *)
      target=${1#demo target=}
      echo "demo target    ${target%% *} LUN 0 (Ctrl-C stops the node)"
      ;;
    *) echo "$1" ;;
  esac
}

control=
while [ -z "$control" ] && IFS= read -r line <&3; do show "$line"; done
if [ -z "$control" ]; then
  echo "run.sh: the storage node ended before it was ready" >&2
  exit 1
fi
# The node's further lines keep coming while the console runs.
while IFS= read -r line <&3; do show "$line"; done &

if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): the storage node runs alone"
  wait "$node"
  exit $?
fi

# The node's password reaches the console through its environment, never its command line.
password=${LUMIVANE_CONTROL_PASSWORD:-}
if [ -z "$password" ] && [ -r "$data/control_password" ]; then password=$(<"$data/control_password"); fi
echo "run.sh: opening the management console on 127.0.0.1:$control (closing it stops the node)"
LUMIVANE_CONTROL_PASSWORD=$password "$build/bin/LumivaneManagementConsole" /Autoconnect "$control" /NoTray &
console=$!
remember_child "$console" || true
status=0
wait -n "$console" "$node" || status=$?
exit "$status"
