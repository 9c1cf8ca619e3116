#!/usr/bin/env bash
# README's main job: builds everything, installs the sample game's old release into a fresh Wine
# prefix, builds the update .exe from the two releases and runs it as a player would. On the user's
# display the user clicks through; without one (or with --headless) it runs under Xvfb and the
# project's driver clicks Proceed and OK. Then it checks the outcome and exits non-zero on any failure.
# Options: --headless  never use the user's display
#          --no-build  use the builds already in $VX_BUILD_DIR (the test suite runs it this way)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$top/build}
headless=0 dobuild=1
for a in "$@"; do
  case $a in
    --headless) headless=1 ;;
    --no-build) dobuild=0 ;;
    *) echo "unknown option: $a" >&2; exit 2 ;;
  esac
done
[ -n "${DISPLAY:-}" ] || headless=1
if [ $dobuild = 1 ]; then
  "$top/scripts/install-deps.sh"
  "$top/scripts/build.sh"
fi

out=${VX_DEMO_DIR:-$build/demo}
rm -rf "$out"
mkdir -p "$out/shots"
step() { printf '== %s\n' "$*"; }

step "sample releases"
"$top/scripts/make-sample.sh" "$out/sample"

step "update .exe from the two releases"
"$build/native/bin/patchkit" build --old "$out/sample/old" --new "$out/sample/new" \
  --launcher "$build/win32/bin/launcher.exe" --exe "$out/VantorixUpdate.exe"

step "fresh Wine prefix with the old release installed"
"$top/tests/wine/make-prefix.sh" "$build/win32/wine-template"
export WINEPREFIX=$out/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cp -a "$build/win32/wine-template/prefix" "$WINEPREFIX"
xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
if [ $headless = 1 ]; then
  exec 3> "$out/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -auth /dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do [ -s "$out/display" ] && break; sleep 0.05; done
  exec 3>&-
  export DISPLAY=:$(tr -dc 0-9 < "$out/display")
fi
game=$WINEPREFIX/drive_c/Games/Vantorix
mkdir -p "$game"
cp -a "$out/sample/old/." "$game/"
key='HKLM\SOFTWARE\Quorvane\Vantorix'
wine reg add "$key" /v FTP /t REG_SZ /d NYYHNF51 /f >/dev/null
wine reg add "$key" /v EXE /t REG_SZ /d VX_exe /f >/dev/null
wine reg add "$key\\1.0" /f >/dev/null
wine reg add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\VX_exe' /ve /t REG_SZ \
  /d 'C:\Games\Vantorix\vantorix.exe' /f >/dev/null
rm -f "$WINEPREFIX/drive_c/users/$USER/Temp/vantorix-started.log" "$WINEPREFIX"/drive_c/users/*/Temp/vantorix-started.log

step "running the update"
cp "$out/VantorixUpdate.exe" "$WINEPREFIX/drive_c/VantorixUpdate.exe"
set +e
if [ $headless = 1 ]; then
  wine "$build/win32/bin/demo_driver.exe" 'C:\VantorixUpdate.exe' "$(winepath -w "$out/shots")"
else
  echo "The update runs on your display: click Proceed, then OK."
  wine 'C:\VantorixUpdate.exe'
fi
rc=$?
set -e
wineserver -w
failed=0
check() { if eval "$2"; then printf 'ok    %s\n' "$1"; else printf 'FAIL  %s\n' "$1"; failed=1; fi; }

step "outcome"
check "the update ended with exit code 0" "[ $rc -eq 0 ]"
check "the game folder is byte-identical to the new release" "diff -r '$out/sample/new' '$game' >/dev/null"
wine reg query "$key" /s > "$out/registry.txt" 2>/dev/null || true
check "the version record names 1.87" "grep -q 'Vantorix\\\\1.87' '$out/registry.txt'"
check "the old version subkey is gone" "! grep -q 'Vantorix\\\\1.0' '$out/registry.txt'"
started=$(cat "$WINEPREFIX"/drive_c/users/*/Temp/vantorix-started.log 2>/dev/null || true)
check "the new game was started from its folder" "grep -q 'version=1.1 .*cwd=C:\\\\Games\\\\Vantorix' <<<\"\$started\""
if [ $headless = 1 ]; then
  for s in intro progress result; do
    if [ -f "$out/shots/$s.bmp" ]; then convert "$out/shots/$s.bmp" "$out/shots/$s.png" && rm "$out/shots/$s.bmp"; fi
    check "screenshot $s: $out/shots/$s.png" "[ -s '$out/shots/$s.png' ]"
  done
fi
if [ $failed = 0 ]; then echo "The sample game was updated successfully."; else echo "The update of the sample game FAILED."; fi
exit $failed
