#!/usr/bin/env bash
# Wraps any file as an engine image resource whose length field claims the file's size plus DELTA
# bytes, so the loader's tests can carry a true image (0) and one that runs past its resource (1).
# Usage: make-test-image.sh DELTA IN OUT
set -euo pipefail
delta=$1 in=$2 out=$3
n=$(( $(stat -c %s "$in") + delta ))
printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24 & 255)))" > "$out.tmp"
cat "$in" >> "$out.tmp"
mv "$out.tmp" "$out"
