#!/usr/bin/env bash
# Prints the Wine prefix kind a Windows program needs: win64 for an x86-64 image, win32 otherwise.
# The machine field sits right behind the "PE\0\0" signature, whose offset is at 0x3c.
set -euo pipefail
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
pe=$(u32 "$1" 60)
if [ "$(u16 "$1" $((pe + 4)))" = $((0x8664)) ]; then echo win64; else echo win32; fi
