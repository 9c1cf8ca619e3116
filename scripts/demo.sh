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
. "$top/tests/product/wine-game.sh"

vx_step "sample releases"
"$top/scripts/make-sample.sh" "$out/sample"

vx_step "update .exe from the two releases"
"$build/native/bin/patchkit" build --old "$out/sample/old" --new "$out/sample/new" \
  --launcher "$build/win32/bin/launcher.exe" --exe "$out/VantorixUpdate.exe"

vx_step "fresh Wine prefix with the old release installed"
vx_new_prefix "$out" $headless
vx_install_game "$out/sample/old"

vx_step "running the update"
vx_run_update "$out/VantorixUpdate.exe" "$out/shots" $headless

vx_step "outcome"
vx_check "the update ended with exit code 0" "[ $vx_rc -eq 0 ]"
vx_check_updated "$out/sample/new" 1.0
if [ $headless = 1 ]; then
  for s in intro progress result; do
    if [ -f "$out/shots/$s.bmp" ]; then convert "$out/shots/$s.bmp" "$out/shots/$s.png" && rm "$out/shots/$s.bmp"; fi
    vx_check "screenshot $s: $out/shots/$s.png" "[ -s '$out/shots/$s.png' ]"
  done
fi
if [ $vx_failed = 0 ]; then echo "The sample game was updated successfully."; else echo "The update of the sample game FAILED."; fi
exit $vx_failed
