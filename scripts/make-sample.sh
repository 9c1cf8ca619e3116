#!/usr/bin/env bash
# Assembles the sample game's old and new releases from both builds into OUT/old and OUT/new.
# Usage: make-sample.sh OUT   (after scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$top/build}
out=$1
rm -rf "$out/old" "$out/new"
mkdir -p "$out/old" "$out/new"
"$build/native/bin/make_sample_data" "$out/old" "$out/new"
cp "$build"/win32/sample/r1/*.exe "$build"/win32/sample/r1/*.dll "$out/old/"
cp "$build"/win32/sample/r2/*.exe "$build"/win32/sample/r2/*.dll "$out/new/"
# The network libraries did not change in this update.
for lib in lumweb2 lumlan2 lumdial2 lumport2; do cp "$out/old/$lib.dll" "$out/new/$lib.dll"; done
