#!/usr/bin/env bash
# Runs one Windows program under Wine in a fresh prefix and on an Xvfb display of its own, so that
# tests can run in parallel and never see each other's registry, files or windows. A 32-bit program
# gets a 32-bit prefix, a 64-bit one (the PE header says which) a 64-bit prefix and Wine's 64-bit
# loader. The prefix is copied from a template made once (creating one takes seconds, copying is fast).
# Usage: run-under-wine.sh PROGRAM.exe [ARGS...]
# VX_WINE_TEMPLATE: where the template lives (default: beside the program's folder).
# VX_KEEP_PREFIX=1 keeps the prefix for a look afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prog=$1; shift
template=${VX_WINE_TEMPLATE:-$(cd "$(dirname "$prog")/.." && pwd)/wine-template}
arch=$("$here/pe-arch.sh" "$prog")
"$here/make-prefix.sh" "$template" "$arch"

work=$(mktemp -d "${TMPDIR:-/tmp}/vxwine.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=$arch WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
cp -a "$template/prefix" "$WINEPREFIX"

. "$here/xvfb.sh"
vx_xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$vx_xvfb_pid" ] && kill "$vx_xvfb_pid" 2>/dev/null || true
  if [ "${VX_KEEP_PREFIX:-0}" = 1 ]; then echo "prefix kept: $WINEPREFIX" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

if [ "${VX_USE_DISPLAY:-0}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  vx_start_xvfb "$work"
fi

set +e
if [ "$arch" = win64 ]; then
  /usr/lib/wine/wine64 "$prog" "$@"  # /usr/bin/wine prefers the 32-bit loader when both are there
else
  wine "$prog" "$@"
fi
rc=$?
set -e
exit $rc
