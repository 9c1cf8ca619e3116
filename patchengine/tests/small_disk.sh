#!/usr/bin/env bash
# Mounts (or unmounts) a small tmpfs for the engine's disk-full tests. Mounting needs root; without
# it the folder stays an ordinary one and the tests that need the small disk say they were skipped.
# Usage: small_disk.sh mount|unmount FOLDER
set -euo pipefail
action=$1 folder=$2
case $action in
  mount)
    mkdir -p "$folder"
    mountpoint -q "$folder" && umount "$folder"
    rm -f "$folder.ready"
    if mount -t tmpfs -o size=40m vxengine-small-disk "$folder" 2>/dev/null; then touch "$folder.ready"; fi
    ;;
  unmount)
    mountpoint -q "$folder" && umount "$folder"
    rm -f "$folder.ready"
    ;;
esac
