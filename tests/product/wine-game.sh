# The game as a player has it, under Wine: a fresh prefix (on an Xvfb display of its own when
# headless), a release installed at C:\Games\Vantorix with its registry entries, one run of an
# update .exe, and the checks of what the run left. Sourced by scripts/demo.sh and the product's
# tests; they set $top (the source tree) and $build (the folder holding native/ and win32/) and
# run with set -euo pipefail.
# shellcheck shell=bash disable=SC2034,SC2154

. "$top/tests/wine/xvfb.sh"

vx_product_key='HKLM\SOFTWARE\Quorvane\Vantorix'
vx_xvfb_pid=
vx_failed=0

vx_step() { printf '== %s\n' "$*"; }

# vx_check DESCRIPTION CONDITION: prints ok or FAIL; a failure is remembered in vx_failed.
vx_check() {
  if eval "$2"; then printf 'ok    %s\n' "$1"; else printf 'FAIL  %s\n' "$1"; vx_failed=1; fi
}

vx_end_prefix() {
  [ -n "${WINEPREFIX:-}" ] && { wineserver -k >/dev/null 2>&1 || true; }
  [ -n "$vx_xvfb_pid" ] && { kill "$vx_xvfb_pid" 2>/dev/null || true; }
  vx_xvfb_pid=
}

# vx_new_prefix DIR HEADLESS: a prefix at DIR/prefix copied from the template, made ready for the
# game; HEADLESS=1 puts it on a new Xvfb display. Ends any prefix started before, and at exit this one.
vx_new_prefix() {
  local dir=$1 headless=$2
  vx_end_prefix
  "$top/tests/wine/make-prefix.sh" "$build/win32/wine-template"
  export WINEPREFIX=$dir/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  mkdir -p "$dir"
  cp -a "$build/win32/wine-template/prefix" "$WINEPREFIX"
  trap vx_end_prefix EXIT
  if [ "$headless" = 1 ]; then
    vx_start_xvfb "$dir"
  fi
  vx_dir=$dir
  vx_game=$WINEPREFIX/drive_c/Games/Vantorix
}

# vx_install_game RELEASE_DIR [VERSION]: the release's files and the entries its installer writes,
# with the version subkey VERSION (default 1.0); no start of the game recorded yet.
vx_install_game() {
  vx_install_release "$1" "$vx_game" "$vx_product_key" NYYHNF51 VX_exe "${2:-1.0}"
}

# vx_install_release RELEASE_DIR FOLDER PRODUCT_KEY FTP EXE VERSION: the release's files in FOLDER
# (inside the prefix), its product key with "FTP", "EXE" and the version subkey, and the App Paths
# entry EXE naming FOLDER's vantorix.exe; no start of the game recorded yet.
vx_install_release() {
  local release=$1 folder=$2 key=$3 ftp=$4 exe=$5 version=$6
  rm -rf "$folder"
  mkdir -p "$folder"
  cp -a "$release/." "$folder/"
  wine reg add "$key" /v FTP /t REG_SZ /d "$ftp" /f >/dev/null
  wine reg add "$key" /v EXE /t REG_SZ /d "$exe" /f >/dev/null
  wine reg add "$key\\$version" /f >/dev/null
  wine reg add "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\$exe" /ve /t REG_SZ \
    /d "$(winepath -w "$folder")\\vantorix.exe" /f >/dev/null
  vx_forget_game_starts
}

vx_forget_game_starts() { rm -f "$WINEPREFIX"/drive_c/users/*/Temp/vantorix-started.log; }

# What the game recorded of its starts since the last vx_forget_game_starts.
vx_game_starts() { cat "$WINEPREFIX"/drive_c/users/*/Temp/vantorix-started.log 2>/dev/null || true; }

# vx_registry FILE: the product key with everything below it, as text.
vx_registry() { wine reg query "$vx_product_key" /s > "$1" 2>/dev/null || true; }

# vx_run_update EXE SHOTS HEADLESS [OUTCOME]: runs the update from C:\ as a player would; headless,
# the driver clicks through and checks the OUTCOME it is told (see tests/demo/demo_driver.cpp).
# The exit status goes to vx_rc; Wine has ended when it returns.
vx_run_update() {
  local exe=$1 shots=$2 headless=$3 outcome=${4:-success}
  mkdir -p "$shots"
  cp "$exe" "$WINEPREFIX/drive_c/VantorixUpdate.exe"
  set +e
  if [ "$headless" = 1 ]; then
    wine "$build/win32/bin/demo_driver.exe" 'C:\VantorixUpdate.exe' "$(winepath -w "$shots")" "$outcome"
  else
    echo "The update runs on your display: click Proceed, then OK."
    wine 'C:\VantorixUpdate.exe'
  fi
  vx_rc=$?
  set -e
  wineserver -w
}

# vx_check_updated NEW_DIR OLD_VERSION: the checks of a successful run.
vx_check_updated() {
  local new=$1 old_version=$2
  vx_check "the game folder is byte-identical to the new release" "diff -r '$new' '$vx_game' >/dev/null"
  vx_registry "$vx_dir/registry.txt"
  vx_check "the version record names 1.87" "grep -q 'Vantorix\\\\1.87' '$vx_dir/registry.txt'"
  vx_check "the old version subkey is gone" "! grep -qF 'Vantorix\\$old_version' '$vx_dir/registry.txt'"
  vx_check "the new game was started from its folder" \
    "grep -q 'version=1.1 .*cwd=C:\\\\Games\\\\Vantorix' <<<\"\$(vx_game_starts)\""
}
