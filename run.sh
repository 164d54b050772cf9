#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the tree and runs the suite's main job: one local
# storage node on loopback serving a demo image-file disk over iSCSI, with its control protocol
# for the console and scripts. Ctrl-C stops the node cleanly.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${LUMIVANE_BUILD_DIR:-$root/build}
"$root/scripts/install-deps"
"$root/scripts/build"

data=${LUMIVANE_NODE_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/lumivane/storage-node}
echo "run.sh: starting a storage node with its data in $data"
"$build/bin/lumivane-storage-service" --data "$data" --listen 127.0.0.1 --demo-image 1024 \
  --discovery-port 3261 |
  while IFS= read -r line; do
    case $line in
      ready\ *)
        echo "iSCSI portal   127.0.0.1:${line##*iscsi=}"
        control=${line#ready control=}
        echo "control port   127.0.0.1:${control%% *} (login root; password in $data/control_password)"
        ;;
      discovery\ *)
        echo "LAN discovery  UDP port ${line#discovery port=} (the console's Add Server finds the node)"
        ;;
      demo\ *)
        target=${line#demo target=}
        echo "demo target    ${target%% *} LUN 0 (Ctrl-C stops the node)"
        ;;
      *) echo "$line" ;;
    esac
  done
