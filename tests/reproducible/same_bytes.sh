#!/usr/bin/env bash
# The update .exe is a function of its inputs only, so a release can be rebuilt and checked.
# Usage: same_bytes.sh CASE WORK_DIR   (VX_BUILD_DIR: the folder holding native/ and win32/)
#   package  the launcher and the engine DLL carry no link time (PE time stamp 0), and packaging the
#            same launcher and patch again, later and in another folder, gives the same bytes
#   build    long tier (VX_LONG=1): the launcher built in two fresh build folders, one after the
#            other, is the same file, and so is the update .exe made with each
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${VX_BUILD_DIR:-$top/build}
case_name=$1
work=$2
patchkit=$build/native/bin/patchkit
rm -rf "$work"
mkdir -p "$work"
failed=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi
}

# The COFF header's TimeDateStamp: 8 bytes behind the "PE\0\0" signature, whose offset is at 0x3c.
pe_time_stamp() {
  local pe
  pe=$(od -An -tu4 -j 60 -N4 "$1" | tr -d ' ')
  od -An -tu4 -j $((pe + 8)) -N4 "$1" | tr -d ' '
}

# package LAUNCHER OUT: an update .exe from the same two little releases every time.
releases=$work/releases
mkdir -p "$releases/1.0/data" "$releases/1.1/data"
head -c 30000 /dev/zero | tr '\0' 'a' > "$releases/1.0/data/level.dat"
{ cat "$releases/1.0/data/level.dat"; echo "a new level"; } > "$releases/1.1/data/level.dat"
echo "added" > "$releases/1.1/data/extra.dat"
"$patchkit" build --old "$releases/1.0" --new "$releases/1.1" --out "$work/update.vxp" >/dev/null
package() {
  mkdir -p "$(dirname "$2")"
  "$patchkit" package --launcher "$1" --patch "$work/update.vxp" --out "$2" >/dev/null
}

case $case_name in
package)
  for image in "$build/win32/bin/launcher.exe" "$build/win32/bin/PATCHW32.dll"; do
    check "$(basename "$image") has PE time stamp 0" "[ \"\$(pe_time_stamp '$image')\" = 0 ]"
  done
  package "$build/win32/bin/launcher.exe" "$work/first/GameUpdate.exe"
  sleep 1  # a second later, so anything written from the clock would differ
  package "$build/win32/bin/launcher.exe" "$work/second/place/Update.exe"
  check "packaging twice gives the same bytes" "cmp '$work/first/GameUpdate.exe' '$work/second/place/Update.exe'"
  ;;
build)
  if [ -z "${VX_LONG:-}" ]; then echo "skipped: long tier only (VX_LONG=1)"; exit 77; fi
  for tree in a b; do
    cmake -S "$top" -B "$work/tree-$tree" -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" >/dev/null
    cmake --build "$work/tree-$tree" -j 4 --target launcher >/dev/null
    package "$work/tree-$tree/bin/launcher.exe" "$work/update-$tree.exe"
  done
  check "the launcher built in two folders is the same file" \
        "cmp '$work/tree-a/bin/launcher.exe' '$work/tree-b/bin/launcher.exe'"
  check "so is the update .exe made with each" "cmp '$work/update-a.exe' '$work/update-b.exe'"
  ;;
*) echo "no case '$case_name'" >&2; exit 2 ;;
esac
exit $failed
