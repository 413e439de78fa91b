#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Counts the music's instructions under callgrind: the player's channel callback and
# a bare libmad loop over the same tune, for each tune, and prints player / libmad.
# Usage: bench/count_mp3.sh [BUILD_DIR]   (default build/bench, the "bench" preset)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
count=$build/bench/mp3_count
tunes=(assets/bgm.mp3)
[ -f "$build/bench/bgm_22k_mono.mp3" ] && tunes+=("$build/bench/bgm_22k_mono.mp3")
for tune in "${tunes[@]}"; do
    declare -A ir frames
    for side in player libmad; do
        out=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null \
              "$count" "$side" "$tune" 2>&1)
        ir[$side]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' <<<"$out")
        frames[$side]=$(sed -n 's/.* \([0-9]*\) frames counted.*/\1/p' <<<"$out")
    done
    awk -v t="$tune" -v p="${ir[player]}" -v l="${ir[libmad]}" -v fp="${frames[player]}" -v fl="${frames[libmad]}" \
        'BEGIN { printf "%s: player %d instructions, libmad %d (%d / %d frames): player / libmad = %.4f (%+.2f %%)\n",
                 t, p, l, fp, fl, p / l, (p / l - 1) * 100 }'
done
