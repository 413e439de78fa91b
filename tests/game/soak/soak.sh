#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A soak: the game headless on the virtual clock for SECONDS of console time with random
# but seeded input, the tune looping many times. Checks that two runs with the same seed
# are byte-identical, that memory does not grow with console time, and that the captured
# audio has no silence but the loop points after the music has started.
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

run() {  # run NAME: plays the script with every output
    "$exe" --headless --script "$work/soak.script" --max-frames "$blanks" \
        --trace "$work/$1.trace" --audio-out "$work/$1.wav" >"$work/$1.out" 2>"$work/$1.err"
    local status=$?
    [ "$status" = 0 ] || { cat "$work/$1.err"; fail "run $1 ended with status $status"; }
}
run a
run b
cmp -s "$work/a.trace" "$work/b.trace" || fail "two runs with the same seed gave different traces"
cmp -s "$work/a.wav" "$work/b.wav" || fail "two runs with the same seed gave different audio"
grep -q "Sanitizer\|runtime error" "$work/a.err" && { cat "$work/a.err"; fail "a sanitizer report"; }

# Memory: the peak resident size of the whole run against that of its first third.
# Both runs go without outputs: what waits for the output writer depends on how busy
# the host is (up to the writer's own cap), not on console time. The AddressSanitizer's
# leak check is left out here (the runs above have it): it maps memory of its own at
# the exit, which would hide a growth below its size.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
python3 - "$exe" "$work/soak.script" "$blanks" "$work/peak.err" <<'PY' || fail "memory grows"
import os, subprocess, sys
exe, script, blanks, err = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
def peak(frames):  # the run's peak resident size in KiB
    with open(err, "w") as log:
        child = subprocess.Popen([exe, "--headless", "--script", script, "--max-frames",
                                  str(frames)], stdout=subprocess.DEVNULL, stderr=log)
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"a run of {frames} blanks ended with status {status >> 8}: {open(err).read()}")
    return usage.ru_maxrss
third, whole = peak(blanks // 3), peak(blanks)
print(f"peak resident size: {third} KiB after a third of the run, {whole} KiB after all of it")
sys.exit(0 if whole <= third + 1024 else 1)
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
