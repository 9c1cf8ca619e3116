#!/usr/bin/env bash
# Long tier (VX_LONG=1): a generated game of about 50 GB in 200 000 files, built into a patch with
# `patchkit build` and applied with `patchkit apply` to a copy of the old release; the copy must then
# hold the new release's paths and bytes, and both peaks of memory stay within their bounds. Then the free-space rule: on a small tmpfs the applier refuses a patch whose staged files,
# journal and margin do not fit, touching nothing, and applies it once there is room.
# Usage: folder_scale_test.sh PATCHKIT WORK_DIR [SCALE]   (skipped, 77, outside the long tier)
set -euo pipefail
[ "${VX_LONG:-0}" = 1 ] || { echo "skipped: long tier only (VX_LONG=1)"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
patchkit=$1 work=$2 scale=${3:-1}
[ -x "$patchkit" ] || { echo "FAILED: no patchkit at $patchkit (scripts/build.sh makes it)"; exit 1; }

# The builder's bound (its default --memory budget is 3/4 of the machine's memory; this is what the
# build needs, whatever the machine, when one job runs alone): the largest job's inputs,
# mapped (a 1 GiB pack, old and new: 2 GiB), the indexes of one match window, about 12 bytes per
# byte of 512 MiB (the old window's suffix array and its construction, the new slice's hash chains:
# 6 GiB), and 2 GiB for the rest (the scans of 400 000 files, the plan, the encoding threads).
build_budget_mib=${VX_SCALE_BUILD_MIB:-10240}
# The applier's: the engine's decoder bound (kContentDecodeMemoryBound, about 59 MiB whatever the
# file sizes) plus the decoded manifest's bound, 32 x R + 1 MiB (docs/limits.md), where R is the
# manifest's decompressed size from the patch header (bytes 28..35).
decoder_mib=60

failed=0
check() { # WHAT CONDITION
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi
}
peak_kib() { tail -n 1 "$1"; }
mnt=$work/small-volume
cleanup() {
  mountpoint -q "$mnt" 2>/dev/null && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT
cleanup
mkdir -p "$work"

python3 "$here/make_game_folders.py" "$work/game" --seed 7 --scale "$scale"
/usr/bin/time -f %M -o "$work/build.kib" "$patchkit" build --old "$work/game/old" --new "$work/game/new" \
  --out "$work/update.vxp"
cp -a "$work/game/old" "$work/target"
apply_rc=0
/usr/bin/time -f %M -o "$work/apply.kib" "$patchkit" apply "$work/update.vxp" "$work/target" || apply_rc=$?
check "apply succeeds" "[ $apply_rc = 0 ]"
(cd "$work/target" && find . | sort) >"$work/target.list"
(cd "$work/game/new" && find . | sort) >"$work/new.list"
check "the applied folder holds the new release's paths and no others" "cmp -s '$work/target.list' '$work/new.list'"
# Byte for byte, on all cores: patchkit verify would hash the 50 GB on one.
(cd "$work/game/new" && find . -type f -print0) >"$work/new.files"
check "every file of the applied folder is the new release's, byte for byte" \
  "xargs -0 -P '$(nproc)' -I{} cmp -s '$work/game/new/{}' '$work/target/{}' <'$work/new.files'"

build_kib=$(peak_kib "$work/build.kib") apply_kib=$(peak_kib "$work/apply.kib")
manifest_bytes=$(od -An -tu8 -j 28 -N 8 "$work/update.vxp" | tr -d ' ')
apply_bound_kib=$(((decoder_mib << 10) + ((32 * manifest_bytes + (1 << 20)) >> 10)))
echo "builder peak $((build_kib >> 10)) MiB (bound $build_budget_mib MiB);" \
  "applier peak $((apply_kib >> 10)) MiB (bound $((apply_bound_kib >> 10)) MiB, manifest R = $manifest_bytes bytes)"
check "the builder stays within its bound" "[ $build_kib -le $((build_budget_mib << 10)) ]"
check "the applier stays within the engine's bound" "[ $apply_kib -le $apply_bound_kib ]"
rm -rf "$work/target" "$work/game" "$work/update.vxp"

# The free-space rule on a volume of its own: a small release whose files fit, but not beside the
# new versions of its changed files, the journal and the 16 MiB margin.
python3 "$here/make_game_folders.py" "$work/small" --seed 7 --scale 0.001 >/dev/null
"$patchkit" build --old "$work/small/old" --new "$work/small/new" --out "$work/small.vxp" >/dev/null
mkdir -p "$mnt"
used_kib=$(du -sk "$work/small/old" | cut -f1)
mount -t tmpfs -o size=$((used_kib + 4096))k tmpfs "$mnt"
cp -a "$work/small/old" "$mnt/game"
rc=0
"$patchkit" apply "$work/small.vxp" "$mnt/game" 2>"$work/refusal" || rc=$?
cat "$work/refusal"
check "apply refuses without room (exit 5)" "[ $rc = 5 ] && grep -q 'MiB free' '$work/refusal'"
rc=0
"$patchkit" verify "$work/small.vxp" "$mnt/game" >/dev/null || rc=$?
check "the refused folder is still the old release (exit 11)" "[ $rc = 11 ]"
mount -o remount,size=$((used_kib + 65536))k "$mnt"
rc=0
"$patchkit" apply "$work/small.vxp" "$mnt/game" >/dev/null || rc=$?
check "with room it applies" "[ $rc = 0 ]"
rc=0
"$patchkit" verify "$work/small.vxp" "$mnt/game" >/dev/null || rc=$?
check "and the folder is the new release" "[ $rc = 0 ]"
exit $failed
