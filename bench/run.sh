#!/usr/bin/env bash
# The codec benchmark: our codec and, in the same run, bsdiff/bspatch 4.3, xdelta3 -9 and
# zstd --patch-from (--long -19, --ultra -22) on every pair of the public corpus, with HDiffPatch's
# fixed reference sizes (not installable here; ../shared/bench/hdiffpatch-reference.md).
# Prints one table and keeps it in bench/results.md (+ results.tsv, results.png).
# Usage: bench/run.sh [CORPUS_DIR]   (default: ./corpus, fetched when missing)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-$top/corpus}
"$top/scripts/install-deps.sh"
command -v gnuplot >/dev/null || { apt-get install -y -qq gnuplot-nox >/dev/null 2>&1 || true; }
[ -f "$corpus/pairs.tsv" ] || bash "$top/../shared/bench/fetch-corpus.sh" "$corpus"
corpus=$(cd "$corpus" && pwd)

# A release build without sanitizers: the figures are the product's.
bld=$top/build/bench
cmake -S "$top" -B "$bld" -DCMAKE_BUILD_TYPE=Release -DVX_SANITIZE=OFF >/dev/null
cmake --build "$bld" -j "$(nproc)" --target vxdelta patchkit >/dev/null
vxdelta=$bld/bin/vxdelta patchkit=$bld/bin/patchkit

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure() { # OUTFILE CMD... -> "seconds peakKiB" in OUTFILE
  local o=$1; shift
  /usr/bin/time -f '%e %M' -o "$o" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
}
fsize() { stat -c %s "$1"; }
hdiff_ref=${VX_HDIFF_REF:-$top/../shared/bench/hdiffpatch-reference.md}  # a worktree elsewhere names it
hdiff() { # pair name -> HDiffPatch's best size, or - when the reference does not list it
  [ -f "$hdiff_ref" ] || { echo -; return; }
  awk -F'|' -v n="$1" '{ k = $2; gsub(/^ +| +$/, "", k); sub(/ \(folder mode\)$/, "", k);
    if (k == n) { v = $4; gsub(/[ ,]/, "", v); print v; found = 1; exit } } END { if (!found) print "-" }' "$hdiff_ref"
}

tsv=$top/bench/results.tsv
printf 'pair\tkind\tnew_bytes\tours\tbsdiff\txdelta3\tzstd19\tzstd22\thdiffpatch_ref\tratio_best_peer\tratio_bsdiff\tmake_s_ours\tmake_s_bsdiff\tmake_MiB_ours\tapply_s_ours\tapply_s_bspatch\tapply_s_xdelta3\tapply_s_zstd19\tapply_MiB_ours\n' > "$tsv"

tail -n +2 "$corpus/pairs.tsv" | while IFS=$'\t' read -r name kind old new; do
  old=$corpus/$old new=$corpus/$new
  echo "== $name" >&2
  if [ "$kind" = folder ]; then
    # Peers see the trees as tar files; we build a real folder patch.
    tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$old" -cf "$work/old" .
    tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$new" -cf "$work/new" .
    measure "$work/m.ours" "$patchkit" build --old "$old" --new "$new" --out "$work/p.ours" --force
    rm -rf "$work/tree" && cp -a "$old" "$work/tree"
    measure "$work/a.ours" "$patchkit" apply "$work/p.ours" "$work/tree"
    diff -r "$new" "$work/tree" >/dev/null || { echo "round trip FAILED on $name" >&2; exit 1; }
    newbytes=$(fsize "$work/new")
  else
    cp "$old" "$work/old"; cp "$new" "$work/new"
    measure "$work/m.ours" "$vxdelta" encode "$work/old" "$work/new" "$work/p.ours"
    measure "$work/a.ours" "$vxdelta" decode "$work/old" "$work/p.ours" "$work/out"
    cmp -s "$work/out" "$work/new" || { echo "round trip FAILED on $name" >&2; exit 1; }
    newbytes=$(fsize "$work/new")
  fi
  measure "$work/m.bsdiff" bsdiff "$work/old" "$work/new" "$work/p.bsdiff"
  measure "$work/a.bsdiff" bspatch "$work/old" "$work/out" "$work/p.bsdiff"
  measure "$work/m.xd" xdelta3 -9 -f -e -s "$work/old" "$work/new" "$work/p.xd"
  measure "$work/a.xd" xdelta3 -f -d -s "$work/old" "$work/p.xd" "$work/out"
  measure "$work/m.z19" zstd -q -f -19 --long=31 --patch-from="$work/old" "$work/new" -o "$work/p.z19"
  measure "$work/a.z19" zstd -q -f -d --long=31 --patch-from="$work/old" "$work/p.z19" -o "$work/out"
  measure "$work/m.z22" zstd -q -f --ultra -22 --long=31 --patch-from="$work/old" "$work/new" -o "$work/p.z22"
  ours=$(fsize "$work/p.ours") bs=$(fsize "$work/p.bsdiff") xd=$(fsize "$work/p.xd")
  z19=$(fsize "$work/p.z19") z22=$(fsize "$work/p.z22")
  hd=$(hdiff "$name")
  best=$(printf '%s\n' "$bs" "$xd" "$z19" "$z22" "$hd" | grep -v '^-$' | sort -n | head -n 1)
  read -r mo mom < "$work/m.ours"; read -r mb _ < "$work/m.bsdiff"
  read -r ao aom < "$work/a.ours"; read -r ab _ < "$work/a.bsdiff"; read -r ax _ < "$work/a.xd"; read -r az _ < "$work/a.z19"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%.3f\t%.3f\t%s\t%s\t%.1f\t%s\t%s\t%s\t%s\t%.1f\n' \
    "$name" "$kind" "$newbytes" "$ours" "$bs" "$xd" "$z19" "$z22" "$hd" \
    "$(echo "$ours/$best" | bc -l)" "$(echo "$ours/$bs" | bc -l)" "$mo" "$mb" \
    "$(echo "$mom/1024" | bc -l)" "$ao" "$ab" "$ax" "$az" "$(echo "$aom/1024" | bc -l)" >> "$tsv"
done

folders_at_scale=$(sed -n '/^## Folders at scale/,$p' "$top/bench/results.md" 2>/dev/null || true)  # bench/folder-scale.sh's
{
  echo "# Codec benchmark"
  echo
  echo "Made by \`bench/run.sh\` on $(date -u +%Y-%m-%d) at commit $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo unknown),"
  echo "$(nproc) cores. Sizes in bytes; ratios are ours"
  echo "divided by the smallest peer patch (HDiffPatch: its reference size) and by bsdiff's; times in seconds;"
  echo "memory is peak RSS in MiB."
  echo "Folder pairs: peers diff a tar of each tree; ours is a real folder patch (\`patchkit build\`)."
  echo
  echo "| pair | kind | new | ours | bsdiff | xdelta3 -9 | zstd -19 | zstd -22 | HDiffPatch (ref) | ours/best | ours/bsdiff | make s (ours/bsdiff) | make MiB | apply s (ours/bspatch/xdelta3/zstd -d) | apply MiB |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
  tail -n +2 "$tsv" | while IFS=$'\t' read -r n k nb o b x z19 z22 hd rb rbs mo mb mm ao ab ax az am; do
    echo "| $n | $k | $nb | $o | $b | $x | $z19 | $z22 | $hd | $rb | $rbs | $mo / $mb | $mm | $ao / $ab / $ax / $az | $am |"
  done
  [ -z "$folders_at_scale" ] || printf '\n%s\n' "$folders_at_scale"
} > "$top/bench/results.md"
cat "$top/bench/results.md"

if command -v gnuplot >/dev/null; then
  gnuplot <<G
set terminal png size 900,420
set output "$top/bench/results.png"
set title "Patch size relative to the smallest peer (lower is better)"
set style data histograms
set style fill solid 0.8
set boxwidth 0.7
set yrange [0:*]
set xtics rotate by -30
set datafile separator "\t"
plot "$tsv" using 10:xtic(1) skip 1 title "ours / best peer", 1 with lines lc rgb "red" title "peer"
G
fi
