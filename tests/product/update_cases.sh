#!/usr/bin/env bash
# The product end to end, as a publisher makes an update and a player runs it: the sample game's
# releases, patchkit's patch and update .exe, the update run under Wine in a fresh prefix on its own
# Xvfb display with the demo driver clicking through, then the game folder, the registry and the
# game's start log checked. Exits non-zero when any check fails.
# Usage: update_cases.sh CASE WORK_DIR   (VX_BUILD_DIR: the folder holding native/ and win32/)
#   signed     the update .exe signed with a throwaway certificate updates the game
#   tampered   a byte of its patch data changed after signing: refused before anything is touched
#   two-olds   one update made from two old releases updates each of them
#   twice      the same update run again after a success succeeds again and changes nothing
#   custom-game  an update stamped from a product file updates a game of another name, company,
#              App Paths entry and version; without a product file the launcher is left as built
#   assets     the game with compressed assets (PNG images, a zip archive, a gzip file) is updated
#              by the engine's content deltas, which cost a fraction of what plain deltas would
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${VX_BUILD_DIR:-$top/build}
case_name=$1
work=$2
patchkit=$build/native/bin/patchkit
. "$top/tests/product/wine-game.sh"

rm -rf "$work"
mkdir -p "$work"
sample=$work/sample

# make_update PATCH EXE OLD_DIR...: the patch from the old releases to the sample's new one, and the
# update .exe carrying it.
make_update() {
  local patch=$1 exe=$2
  shift 2
  local olds=() o
  for o in "$@"; do olds+=(--old "$o"); done
  "$patchkit" build "${olds[@]}" --new "$sample/new" --out "$patch" >/dev/null
  "$patchkit" package --launcher "$build/win32/bin/launcher.exe" --patch "$patch" --out "$exe" >/dev/null
}

# sign UNSIGNED SIGNED: signs as a publisher would, with a certificate made for this run.
sign() {
  mkdir -p "$work/signing"
  cp "$1" "$work/signing/plain.exe"
  "$top/patchengine/tests/make_signed_update.sh" "$work/signing"
  cp "$work/signing/signed.exe" "$2"
}

signature_holds() { osslsigncode verify -CAfile "$work/signing/cert.pem" -in "$1" >/dev/null 2>&1; }

# What the player's temporary folder holds, but for the game's own start log.
temp_listing() {
  (cd "$WINEPREFIX/drive_c/users" && find . -path '*/Temp/*' ! -name vantorix-started.log | sort)
}

# Every file in the game folder with its size, modification time and inode: a file rewritten or
# replaced, even by the same bytes, shows.
folder_snapshot() { (cd "$vx_game" && find . -type f -printf '%p %s %T@ %i\n' | sort); }

# run_and_check_success EXE SHOTS OLD_VERSION: one run that must update the game to the new release.
run_and_check_success() {
  vx_run_update "$1" "$2" 1 success
  vx_check "the update ended with exit code 0" "[ $vx_rc -eq 0 ]"
  vx_check_updated "$sample/new" "$3"
}

# A release between the sample's two, as a hotfix leaves a game: one data file edited in place,
# a map with half of the new release's changes, the new shell library already, the file the new
# release drops already gone, its own release notes.
make_hotfix_release() {
  local old=$sample/old new=$sample/new out=$sample/hotfix
  rm -rf "$out"
  cp -a "$old" "$out"
  head -c 65536 < <(yes 'hotfix 1.02 texture record') |
    dd of="$out/data/textures.pak" bs=4096 seek=300 conv=notrunc status=none
  local half=$(($(stat -c %s "$new/maps/level1.map") / 2))
  { head -c "$half" "$new/maps/level1.map"; tail -c +"$((half + 1))" "$old/maps/level1.map"; } > "$out/maps/level1.map"
  cp "$new/vxshell.dll" "$out/vxshell.dll"
  rm "$out/data/intro_old.vid"
  printf 'Vantorix 1.02\r\nFirst release.\r\nFixed a crash when a network game is joined.\r\n' > "$out/relnotes.txt"
}

case_signed() {
  vx_step "signed update .exe"
  make_update "$work/update.patch" "$work/unsigned.exe" "$sample/old"
  sign "$work/unsigned.exe" "$work/signed.exe"
  vx_check "osslsigncode verifies the signature" "signature_holds '$work/signed.exe'"
  vx_step "running it on the old release"
  vx_new_prefix "$work/run" 1
  vx_install_game "$sample/old"
  run_and_check_success "$work/signed.exe" "$work/shots" 1.0
}

# Each place is an offset into the patch data: its first byte, one in the middle, its last byte.
case_tampered() {
  vx_step "signed update .exe"
  make_update "$work/update.patch" "$work/unsigned.exe" "$sample/old"
  sign "$work/unsigned.exe" "$work/signed.exe"
  local patch_size patch_at
  patch_size=$(stat -c %s "$work/update.patch")
  patch_at=$(($(stat -c %s "$work/unsigned.exe") - patch_size))
  vx_check "the patch lies at the end of the unsigned .exe" \
    "cmp -s -i '$patch_at:0' '$work/unsigned.exe' '$work/update.patch'"
  vx_new_prefix "$work/run" 1
  vx_install_game "$sample/old"
  vx_registry "$work/registry-before.txt"
  temp_listing > "$work/temp-before.txt"
  local place offset
  for place in first middle last; do
    case $place in
      first) offset=$patch_at ;;
      middle) offset=$((patch_at + patch_size / 2)) ;;
      last) offset=$((patch_at + patch_size - 1)) ;;
    esac
    vx_step "the patch data's $place byte changed after signing (offset $offset)"
    cp "$work/signed.exe" "$work/tampered.exe"
    local byte
    byte=$(od -An -tu1 -j "$offset" -N1 "$work/tampered.exe" | tr -d ' ')
    printf "\\$(printf '%03o' $((byte ^ 0x20)))" |
      dd of="$work/tampered.exe" bs=1 seek="$offset" conv=notrunc status=none
    vx_check "exactly one byte differs from the signed .exe" \
      "[ \"\$(cmp -l '$work/signed.exe' '$work/tampered.exe' | wc -l)\" -eq 1 ]"
    vx_check "osslsigncode no longer verifies the signature" "! signature_holds '$work/tampered.exe'"
    vx_run_update "$work/tampered.exe" "$work/shots-$place" 1 corrupt
    vx_check "the update said the patch is corrupt, then aborted, ended with exit code 1" "[ $vx_rc -eq 0 ]"
    vx_check "the game folder is byte-identical to the old release" \
      "diff -r '$sample/old' '$vx_game' >/dev/null"
    vx_registry "$work/registry-after.txt"
    vx_check "the registry is unchanged" "cmp -s '$work/registry-before.txt' '$work/registry-after.txt'"
    vx_check "the game was not started" "[ -z \"\$(vx_game_starts)\" ]"
    vx_check "nothing was left in the temporary folder" "temp_listing | cmp -s - '$work/temp-before.txt'"
  done
}

# Each old release in a fresh prefix of its own, with its own version subkey.
case_two_olds() {
  vx_step "one update .exe from two old releases"
  make_hotfix_release
  make_update "$work/update.patch" "$work/update.exe" "$sample/old" "$sample/hotfix"
  vx_check "the two old releases differ" "! diff -r '$sample/old' '$sample/hotfix' >/dev/null"
  local release version
  for release in old:1.0 hotfix:1.02; do
    version=${release#*:}
    release=${release%%:*}
    vx_step "running it on the $release release ($version)"
    vx_new_prefix "$work/run-$release" 1
    vx_install_game "$sample/$release" "$version"
    run_and_check_success "$work/update.exe" "$work/shots-$release" "$version"
  done
}

case_twice() {
  vx_step "update .exe"
  make_update "$work/update.patch" "$work/update.exe" "$sample/old"
  vx_new_prefix "$work/run" 1
  vx_install_game "$sample/old"
  temp_listing > "$work/temp-before.txt"
  vx_step "first run"
  run_and_check_success "$work/update.exe" "$work/shots-first" 1.0
  folder_snapshot > "$work/folder-after-first.txt"
  vx_step "second run of the same .exe"
  vx_forget_game_starts
  run_and_check_success "$work/update.exe" "$work/shots-second" 1.0
  vx_check "no file of the game was written again" "folder_snapshot | cmp -s - '$work/folder-after-first.txt'"
  vx_check "nothing was left in the temporary folder" "temp_listing | cmp -s - '$work/temp-before.txt'"
}

# The notes as the launcher shows them (Windows-1252), one slot a line, the unused slots empty.
brightmoor_notes() {
  printf '%s\n' 'The Brightmoor 2.05 update mends the "long night" bug.' $'Caf\xe9 prices: 5 \x80.' \
    'Click "Proceed" to install it.' '' '' '' ''
}

case_custom_game() {
  vx_step "a product file for another game"
  "$patchkit" product --init "$work/template.ini" >/dev/null
  vx_check "the template is a product file patchkit takes" "'$patchkit' product '$work/template.ini' >/dev/null"
  cat > "$work/brightmoor.ini" <<'END'
# Brightmoor, by Halvane Works
title = "Brightmoor"
company = "Halvane Works"
ftp = "HW-BM"
app_paths = "BM_exe"
version = 2.05
core_file = "vxsim.dll"
shell_file = "vxshell.dll"
note = "The Brightmoor 2.05 update mends the \"long night\" bug."
note = "Café prices: 5 €."
note = "Click \"Proceed\" to install it."
icon = "brightmoor.ico"
END
  # The launcher's own icon with another first colour: a 32 x 32 image in 16 colours of its size.
  cp "$top/resources/appicon.ico" "$work/brightmoor.ico"
  printf '\x20\x60\xa0\x00' | dd of="$work/brightmoor.ico" bs=1 seek=62 conv=notrunc status=none
  vx_check "the product's icon differs from the launcher's" "! cmp -s '$top/resources/appicon.ico' '$work/brightmoor.ico'"
  brightmoor_notes > "$work/notes.txt"
  local launcher=$build/win32/bin/launcher.exe size
  size=$(stat -c %s "$launcher")
  "$patchkit" build --old "$sample/old" --new "$sample/new" --out "$work/update.patch" --launcher "$launcher" \
    --exe "$work/built.exe" --product "$work/brightmoor.ini" >/dev/null
  "$patchkit" package --launcher "$launcher" --patch "$work/update.patch" --out "$work/packaged.exe" \
    --product "$work/brightmoor.ini" >/dev/null
  "$patchkit" package --launcher "$launcher" --patch "$work/update.patch" --out "$work/plain.exe" >/dev/null
  vx_check "build --exe and package stamp the same update .exe" "cmp -s '$work/built.exe' '$work/packaged.exe'"
  vx_check "the stamped launcher differs from the built one" "! cmp -s -n $size '$work/built.exe' '$launcher'"
  vx_check "without a product file the launcher is carried as built" "cmp -s -n $size '$work/plain.exe' '$launcher'"

  vx_step "running it on Brightmoor, installed at C:\\Games\\Brightmoor"
  vx_new_prefix "$work/run" 1
  local folder=$WINEPREFIX/drive_c/Games/Brightmoor key='HKLM\SOFTWARE\Halvane Works\Brightmoor'
  vx_install_release "$sample/old" "$folder" "$key" HW-BM BM_exe 1.0
  cp "$work/built.exe" "$WINEPREFIX/drive_c/BrightmoorUpdate.exe"
  set +e
  wine "$build/win32/bin/custom_game_driver.exe" 'C:\BrightmoorUpdate.exe' Brightmoor "$(winepath -w "$work/notes.txt")" \
    "$(winepath -w "$work/brightmoor.ico")"
  vx_rc=$?
  set -e
  wineserver -w
  vx_check "it has Brightmoor's icon, waited for its window, showed its notes, succeeded, started the game" \
    "[ $vx_rc -eq 0 ]"
  vx_check "the game folder is byte-identical to the new release" "diff -r '$sample/new' '$folder' >/dev/null"
  wine reg query "$key" /s > "$work/registry.txt" 2>/dev/null || true
  vx_check "the version record names 2.05" "grep -q 'Brightmoor\\\\2.05' '$work/registry.txt'"
  vx_check "the old version subkey is gone" "! grep -qF 'Brightmoor\\1.0' '$work/registry.txt'"
  vx_check "FTP was carried through" "grep -q 'FTP.*HW-BM' '$work/registry.txt'"
  vx_check "no key of the built-in game was made" "! wine reg query 'HKLM\\SOFTWARE\\Quorvane' >/dev/null 2>&1"
  vx_check "the new game was started from its folder" \
    "grep -q 'version=1.1 .*cwd=C:\\\\Games\\\\Brightmoor' <<<\"\$(vx_game_starts)\""
}

# What the update costs for the assets, against the size of their changed compressed files: a
# plain delta of a deflate stream changed near its start is about as large as the stream, so a
# patch that grows by less than a quarter of them has seen through the compression.
case_assets() {
  vx_step "the sample game, then with compressed assets added to both releases"
  make_update "$work/without.patch" "$work/without.exe" "$sample/old"
  "$build/native/bin/make_game_assets" "$sample/old/assets" "$sample/new/assets" > "$work/assets.txt"
  make_update "$work/update.patch" "$work/update.exe" "$sample/old"
  local compressed=0 path grown
  while read -r state path; do
    case $state:$path in
      changed:*.png | changed:*.zip | changed:*.gz)
        compressed=$((compressed + $(stat -c %s "$sample/new/assets/$path"))) ;;
    esac
  done < "$work/assets.txt"
  grown=$(($(stat -c %s "$work/update.patch") - $(stat -c %s "$work/without.patch")))
  echo "changed compressed assets: $compressed bytes; the patch grew by $grown bytes"
  vx_check "there are changed compressed assets" "[ $compressed -gt 100000 ]"
  vx_check "the patch grew by less than a quarter of them" "[ $((grown * 4)) -lt $compressed ]"
  vx_step "running it on the old release"
  vx_new_prefix "$work/run" 1
  vx_install_game "$sample/old"
  run_and_check_success "$work/update.exe" "$work/shots" 1.0
  vx_check "no scratch or work folder is left in the game folder" "[ ! -e '$vx_game/.vxupdate-work' ]"
}

vx_step "sample releases"
"$top/scripts/make-sample.sh" "$sample"
case $case_name in
  signed) case_signed ;;
  tampered) case_tampered ;;
  two-olds) case_two_olds ;;
  twice) case_twice ;;
  custom-game) case_custom_game ;;
  assets) case_assets ;;
  *) echo "no case '$case_name'" >&2; exit 2 ;;
esac
if [ $vx_failed = 0 ]; then echo "passed: $case_name"; else echo "FAILED: $case_name"; fi
exit $vx_failed
