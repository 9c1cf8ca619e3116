#!/usr/bin/env bash
# The engine DLL's outside: its export directory names PATCHW32.dll and has PatchApply32@12 at
# ordinal 1 and nothing else, and it imports only system DLLs, no MinGW runtime (it is linked
# statically, since a bare Windows has none of those).
# Usage: check_engine_dll.sh PATCHW32.dll
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail() { echo "$(basename "$dll"): $*" >&2; exit 1; }
grep -q $'^Name[ \t]*[0-9a-f]* PATCHW32.dll$' <<<"$dump" || fail "the export directory does not name PATCHW32.dll"
grep -q $'^Ordinal Base[ \t]*1$' <<<"$dump" || fail "the ordinal base is not 1"
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep '\[' | grep -v Table || true)
[ "$exports" = $'\t[   0] PatchApply32@12' ] || fail "exports are not exactly PatchApply32@12 at ordinal 1: $exports"
grep -q $'^\t\\[   0\\] +base\\[   1\\]' <<<"$dump" || fail "no export at ordinal 1"
imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll msvcrt.dll ntdll.dll " ] || fail "imports other DLLs: $imports"
echo "PATCHW32.dll: ordinal 1 PatchApply32@12, imports $imports"
