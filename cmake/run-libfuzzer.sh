#!/bin/sh
# Runs a fuzzer for a bounded time in the long test tier; skipped (77) otherwise.
# Usage: run-libfuzzer.sh FUZZER SEEDMAKER WORKDIR [SECONDS]
[ "${VX_LONG:-0}" = 1 ] || exit 77
fuzzer=$1 seeds=$2 work=$3 secs=${4:-120}
rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts" || exit 1
"$seeds" "$work/corpus" || exit 1
exec "$fuzzer" -max_total_time="$secs" -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" "$work/corpus"
