#!/usr/bin/env bash
# Wraps an engine DLL as the launcher's engine image resource: the DLL's length as 4 bytes,
# little-endian, then the DLL byte for byte.
# Usage: make-engine-image.sh ENGINE.dll OUT.bin
set -euo pipefail
dll=$1 out=$2
[ "$(head -c 2 "$dll")" = MZ ] || { echo "$dll: not a DLL image" >&2; exit 1; }
n=$(stat -c %s "$dll")
tmp=$out.tmp
printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24 & 255)))" > "$tmp"
cat "$dll" >> "$tmp"
mv "$tmp" "$out"
