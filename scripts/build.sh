#!/usr/bin/env bash
# Builds both sides: build/native (the portable core and patchkit, under ASan/UBSan for the tests)
# and build/win32 (the launcher, the engine DLL and the Windows tests, cross-compiled).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${VX_BUILD_DIR:-$top/build}
jobs=$(nproc)
cmake -S "$top" -B "$out/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_SANITIZE=ON >/dev/null
cmake --build "$out/native" -j "$jobs"
cmake -S "$top" -B "$out/win32" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$out/win32" -j "$jobs"
