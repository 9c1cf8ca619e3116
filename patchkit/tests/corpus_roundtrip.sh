#!/usr/bin/env bash
# Long tier: every pair of the benchmark corpus built into a patch with patchkit and applied with
# patchkit to a copy of the old side; the result must equal the new side byte for byte.
# Usage: corpus_roundtrip.sh PATCHKIT CORPUS_DIR WORKDIR. Skipped (77) outside the long tier or
# when the corpus has not been fetched (bench/run.sh fetches it).
set -euo pipefail
[ "${VX_LONG:-0}" = 1 ] || exit 77
patchkit=$1 corpus=$2 work=$3
[ -f "$corpus/pairs.tsv" ] || { echo "no corpus at $corpus"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
status=0
while IFS=$'\t' read -r name kind old new; do
  [ "$name" = name ] && continue
  pair=$work/$name
  mkdir -p "$pair/old" "$pair/new"
  if [ "$kind" = folder ]; then
    cp -a "$corpus/$old/." "$pair/old/" && cp -a "$corpus/$new/." "$pair/new/"
  else  # a single file: one folder each, the file under the same name
    cp "$corpus/$old" "$pair/old/$(basename "$new")" && cp "$corpus/$new" "$pair/new/$(basename "$new")"
  fi
  cp -a "$pair/old" "$pair/target"
  if "$patchkit" build --old "$pair/old" --new "$pair/new" --out "$pair/patch.vxp" >/dev/null &&
     "$patchkit" apply "$pair/patch.vxp" "$pair/target" >/dev/null &&
     diff -r "$pair/target" "$pair/new" >/dev/null; then
    printf '%-20s ok, patch %s bytes\n' "$name" "$(stat -c %s "$pair/patch.vxp")"
  else
    printf '%-20s FAILED\n' "$name"
    status=1
  fi
  rm -rf "$pair"
done < "$corpus/pairs.tsv"
exit $status
