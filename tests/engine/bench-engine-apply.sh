#!/usr/bin/env bash
# Benchmark, not a test: the engine's apply under Wine, in a 32-bit process of ours and inside the real
# update program (the launcher carrying the engine, driven through Proceed and OK), against the same
# apply run natively by patchkit, on a generated folder of 1.1 GiB (four large packs, a few bytes
# changed and a little inserted in every MiB). Prints time and peak memory of each, three rounds.
# Usage: bench-engine-apply.sh NATIVE_BUILD WIN32_BUILD WORK_FOLDER   (needs ~5 GiB in WORK_FOLDER)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
native=$1 win32=$2 work=$3
mkdir -p "$work"
work=$(cd "$work" && pwd)
cd "$work"
if [ ! -f old/data/pack3.dat ]; then
  python3 - "$work" <<'PY'
import os, random, sys
random.seed(7)
out = sys.argv[1]
for release in ('old', 'new'):
    os.makedirs(os.path.join(out, release, 'data'), exist_ok=True)
for i, mib in enumerate([400, 300, 200, 150]):
    old = bytearray(os.urandom(mib << 20))
    new = bytearray()
    for pos in range(0, len(old), 1 << 20):
        chunk = old[pos:pos + (1 << 20)]
        for _ in range(20):
            chunk[random.randrange(len(chunk))] ^= 0x55
        new += chunk + os.urandom(64)
    open(os.path.join(out, 'old', 'data', f'pack{i}.dat'), 'wb').write(old)
    open(os.path.join(out, 'new', 'data', f'pack{i}.dat'), 'wb').write(new)
for release in ('old', 'new'):
    open(os.path.join(out, release, 'relnotes.txt'), 'w').write(release)
PY
fi
"$native/bin/patchkit" build --old old --new new --out bench.vxpatch --force >/dev/null
# The engine finds the patch behind any PE image; the tests' stub stands in for the launcher.
cat "$win32/bin/engine_carrier_stub.exe" bench.vxpatch > update.exe
"$native/bin/patchkit" package --launcher "$win32/bin/launcher.exe" --patch bench.vxpatch --out VantorixUpdate.exe --force >/dev/null
wpath() { printf 'Z:%s' "${1//\//\\}"; }
echo "folder: $(du -sh old | cut -f1), patch: $(stat -c %s bench.vxpatch) bytes"
for round in 1 2 3; do
  rm -rf native-run engine-run launcher-run
  cp -r old native-run
  cp -r old engine-run
  cp -r old launcher-run
  cp "$win32/sample/r1/vantorix.exe" launcher-run/
  sync
  /usr/bin/time -f "round $round native patchkit apply: %e s, peak RSS %M KiB" \
    "$native/bin/patchkit" apply bench.vxpatch native-run 2>&1 >/dev/null | tail -1
  printf 'round %s engine in a process of ours under Wine: ' "$round"
  "$here/../wine/run-under-wine.sh" "$win32/bin/engine_bench.exe" "$(wpath "$work/update.exe")" \
    "$(wpath "$work/engine-run")" | tail -1
  printf 'round %s engine in the update program under Wine: ' "$round"
  "$here/../wine/run-under-wine.sh" "$win32/bin/engine_launcher_bench.exe" "$(wpath "$work/VantorixUpdate.exe")" \
    "$(wpath "$work/launcher-run/vantorix.exe")" | tail -1
  rm launcher-run/vantorix.exe
  for run in native-run engine-run launcher-run; do
    diff -r new $run >/dev/null || { echo "$run differs from the new release" >&2; exit 1; }
  done
done
rm -rf native-run engine-run launcher-run
