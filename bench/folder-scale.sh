#!/usr/bin/env bash
# Folders at scale: a generated game of about 50 GB in 200 000 files (tests/scale/make_game_folders.py,
# sparse packs, so a few GB of disk), built into a patch and applied with the release patchkit.
# Prints build and apply time, apply time per GB of the folder, peak memory of both, the patch's
# size and files per second; verify (hashing the applied folder once) shows what apply spends on
# proving the folder. Usage: bench/folder-scale.sh [--seed N] [--scale F] [WORK_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seed=1 scale=1 work=
while [ $# -gt 0 ]; do
  case $1 in
    --seed) seed=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    *) work=$1; shift ;;
  esac
done
work=${work:-$(mktemp -d)}
mkdir -p "$work"
trap 'rm -rf "$work/old" "$work/new" "$work/target" "$work/update.vxp"' EXIT

# A release build without sanitizers, as bench/run.sh uses: the figures are the product's.
bld=$top/build/bench
cmake -S "$top" -B "$bld" -DCMAKE_BUILD_TYPE=Release -DVX_SANITIZE=OFF >/dev/null
cmake --build "$bld" -j "$(nproc)" --target patchkit >/dev/null
patchkit=$bld/bin/patchkit

measure() { # NAME CMD... -> NAME_s, NAME_kib, NAME_cpu (user + sys seconds: the work, whatever the load)
  local name=$1 user sys; shift
  /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || { cat "$work/out" "$work/err" >&2; return 1; }
  read -r "${name}_s" "${name}_kib" user sys < "$work/time"
  printf -v "${name}_cpu" '%s' "$(echo "$user + $sys" | bc)"
}

measure generate python3 "$top/tests/scale/make_game_folders.py" "$work" --seed "$seed" --scale "$scale"
cat "$work/out"
files=$(find "$work/new" -type f | wc -l)
bytes=$(find "$work/new" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
old_files=$(find "$work/old" -type f | wc -l)
old_bytes=$(find "$work/old" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')

measure build "$patchkit" build --old "$work/old" --new "$work/new" --out "$work/update.vxp"
cat "$work/out"
patch_bytes=$(stat -c %s "$work/update.vxp")
cp -a "$work/old" "$work/target"
measure apply "$patchkit" apply "$work/update.vxp" "$work/target"
written=$(grep -o '[0-9]* files written' "$work/out" | cut -d' ' -f1)
measure verify "$patchkit" verify "$work/update.vxp" "$work/target"
grep -q '(new)' "$work/out" || { echo "the applied folder is not the new release" >&2; exit 1; }

section=$(awk -v seed="$seed" -v scale="$scale" -v files="$files" -v bytes="$bytes" -v ofiles="$old_files" \
    -v obytes="$old_bytes" -v patch="$patch_bytes" -v written="$written" -v cores="$(nproc)" \
    -v bs="$build_s" -v bk="$build_kib" -v as="$apply_s" -v ak="$apply_kib" -v vs="$verify_s" -v vk="$verify_kib" \
    -v bc="$build_cpu" -v ac="$apply_cpu" -v vc="$verify_cpu" \
    -v gs="$generate_s" -v commit="$(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo unknown)" \
    -v day="$(date -u +%Y-%m-%d)" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  gb = bytes / 1e9
  print "## Folders at scale"
  print ""
  printf "Made by `bench/folder-scale.sh` on %s at commit %s, %d cores (load average %s at the end).\n", day, commit, cores, load
  printf "The generated game (`tests/scale/make_game_folders.py`, seed %s, scale %s, made in %.0f s): old %d files,\n", seed, scale, gs, ofiles
  printf "%.1f GB; new %d files, %.1f GB; the patch %d bytes. Verify hashes the applied folder once, as apply\n", obytes / 1e9, files, gb, patch
  print "does before it writes."
  print ""
  print "| what | time | CPU (user + sys) | s per GB of the new folder | files/s | peak MiB |"
  print "|---|---|---|---|---|---|"
  printf "| build (both releases hashed, deltas made) | %.1f s | %.0f s | %.2f | %.0f | %.0f |\n", bs, bc, bs / gb, (files + ofiles) / bs, bk / 1024
  printf "| apply (%d files written) | %.1f s | %.0f s | %.2f | %.0f | %.0f |\n", written, as, ac, as / gb, files / as, ak / 1024
  printf "| verify | %.1f s | %.0f s | %.2f | %.0f | %.0f |\n", vs, vc, vs / gb, files / vs, vk / 1024
}')
echo "$section"
# bench/results.md keeps this section below the codec's table; bench/run.sh carries it over.
results=$top/bench/results.md
kept=$(awk '/^## Folders at scale/ { exit } { print }' "$results")
printf '%s\n\n%s\n' "$kept" "$section" > "$work/results.md"
mv "$work/results.md" "$results"
