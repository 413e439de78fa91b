#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Start-up time: from process start to the vertical blank that first shows the
# title, headless on the wall clock. A traced run finds that blank (the one after the
# title's flip); timed runs then end there with --max-frames (their exit included).
# Usage: bench/startup.sh [GAME_DIR] [RUNS]   (default build/release, 11 runs)
set -euo pipefail
dir=${1:-$(dirname "$0")/../build/release}
runs=${2:-11}
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
"$dir/tumblerwerk" --headless --realtime --max-frames 30 --trace "$trace" >/dev/null 2>&1
flip=$(awk '$1 == "flip" { print $2; exit }' "$trace")
[ -n "$flip" ] || { echo "startup: the title was not shown within 30 blanks" >&2; exit 1; }
shown=$((flip + 1))
times=()
for _ in $(seq "$runs"); do
    t0=$(date +%s%N)
    "$dir/tumblerwerk" --headless --realtime --max-frames "$shown" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$(( runs / 2 ))]}
echo "startup: title flipped at blank $flip, shown at blank $shown ($(awk -v n=$shown 'BEGIN { printf "%.1f", n * 1001 / 60 }') ms" \
     "of console time); process start to that blank and exit: median $(awk -v m=$median 'BEGIN { printf "%.1f", m / 1000 }') ms" \
     "(min $(awk -v m=${sorted[0]} 'BEGIN { printf "%.1f", m / 1000 }'), max $(awk -v m=${sorted[-1]} 'BEGIN { printf "%.1f", m / 1000 }'), $runs runs)"
