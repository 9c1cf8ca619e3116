#!/usr/bin/env bash
# Builds every tree, side by side under build/ (or $VX_BUILD_DIR):
#   release  the product: an optimised native patchkit, no sanitizers (`cmake --install build/release`)
#   native   the portable core and patchkit under ASan/UBSan, for the tests
#   win32    the launcher, the engine DLL and the Windows tests, cross-compiled (32-bit)
#   win64    patchkit.exe, the Windows builder, and its tests (64-bit)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${VX_BUILD_DIR:-$top/build}
jobs=$(nproc)
cmake -S "$top" -B "$out/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/release" -j "$jobs" --target patchkit
cmake -S "$top" -B "$out/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_SANITIZE=ON >/dev/null
cmake --build "$out/native" -j "$jobs"
cmake -S "$top" -B "$out/win32" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$out/win32" -j "$jobs"
cmake -S "$top" -B "$out/win64" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64.cmake" >/dev/null
cmake --build "$out/win64" -j "$jobs"
