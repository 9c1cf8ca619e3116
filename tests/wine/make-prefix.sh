#!/usr/bin/env bash
# Makes the template Wine prefix once: 32-bit by default (so HKLM\Software is seen without
# WOW6432Node; win64 for the 64-bit builder), no Mono/Gecko installers, and unmanaged X11 windows
# (without a window manager Wine otherwise waits about two seconds whenever a window goes away).
set -euo pipefail
template=$1 arch=${2:-win32}
[ -f "$template/ready" ] && exit 0
mkdir -p "$template"
exec 9> "$template/lock"
flock 9
[ -f "$template/ready" ] && exit 0
rm -rf "$template/prefix"
export WINEPREFIX=$template/prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=wine; [ "$arch" = win64 ] && wine=/usr/lib/wine/wine64
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -w
touch "$template/ready"
