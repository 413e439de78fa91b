#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A soak: the game headless on the virtual clock for SECONDS of console time with random
# but seeded input, the tune looping many times. Checks that two runs with the same seed
# are byte-identical, that memory does not grow after the tune's first loop, and that
# the captured audio has no silence but the loop points after the music has started.
#   tests/game/soak/soak.sh TUMBLERWERK MAKE_SCRIPT SECONDS [SEED]
# The suite runs a short one; an hour: soak.sh build/release/tumblerwerk \
#   build/release/tests/game/soak/make_soak_script 3600
set -u
exe=$1 make_script=$2 seconds=$3 seed=${4:-1}
blanks=$(( seconds * 60000 / 1001 ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$make_script" "$seed" "$blanks" > "$work/soak.script" || fail "cannot make the script"

run() {  # run NAME: plays the script, sampling the resident size every 0.2 s
    "$exe" --headless --script "$work/soak.script" --max-frames "$blanks" \
        --trace "$work/$1.trace" --audio-out "$work/$1.wav" >"$work/$1.out" 2>"$work/$1.err" &
    local pid=$! status
    : > "$work/$1.rss"
    while kill -0 "$pid" 2>/dev/null; do
        awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null >> "$work/$1.rss"
        sleep 0.2
    done
    wait "$pid"; status=$?
    [ "$status" = 0 ] || { cat "$work/$1.err"; fail "run $1 ended with status $status"; }
}
run a
run b
cmp -s "$work/a.trace" "$work/b.trace" || fail "two runs with the same seed gave different traces"
cmp -s "$work/a.wav" "$work/b.wav" || fail "two runs with the same seed gave different audio"
grep -q "Sanitizer\|runtime error" "$work/a.err" && { cat "$work/a.err"; fail "a sanitizer report"; }

# Memory: the resident size in the last third of the run against the first third's peak.
python3 - "$work/a.rss" <<'PY' || fail "memory grows"
import sys
rss = [int(x) for x in open(sys.argv[1]) if x.strip()]
if len(rss) >= 6:
    third = len(rss) // 3
    early, late = max(rss[:third]), max(rss[-third:])
    print(f"resident size: {early} KiB early, {late} KiB late, {len(rss)} samples")
    sys.exit(0 if late <= early + 4096 else 1)
print(f"run too short to sample ({len(rss)} samples)")
PY

# Silence: after the music has started, an all-zero block of 1024 frames may only be the
# one at each loop point of the tune (the block in which the tune's data runs out).
python3 - "$work/a.wav" "$seconds" <<'PY' || fail "silence in the captured audio"
import sys, array
data = array.array('h', open(sys.argv[1], 'rb').read()[44:])
frames = len(data) // 2
blocks = [not any(data[b * 2048:(b + 1) * 2048]) for b in range(frames // 1024)]
start = next(i for i, s in enumerate(blocks) if not s)
silent = [i for i in range(start, len(blocks)) if blocks[i]]
loops = int(sys.argv[2]) // 73 + 1
adjacent = any(b - a == 1 for a, b in zip(silent, silent[1:]))
print(f"{len(silent)} silent blocks after the start ({loops} loop points at most)")
sys.exit(0 if len(silent) <= loops and not adjacent else 1)
PY
echo "soak: $seconds s of console time, seed $seed: passed"
