#!/usr/bin/env bash
# README's test command: set-up, build, and every test (native, then under 32- and 64-bit Wine).
# VX_LONG=1 adds the long tier (fuzzing, the over-4-GiB file, a 50 GB game folder: about 7 GB of disk).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${VX_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
jobs=$(nproc)
rm -rf "$out/win32/wine-template" "$out/win64/wine-template"
status=0
ctest --test-dir "$out/native" -j "$jobs" --output-on-failure || status=1
ctest --test-dir "$out/win32" -j "$jobs" --output-on-failure --timeout 600 || status=1
ctest --test-dir "$out/win64" -j "$jobs" --output-on-failure --timeout 600 || status=1
exit $status
