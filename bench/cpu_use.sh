#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a command and reports the processor time its process used over a window of
# wall time, as a share of one core, from /proc/PID/stat (utime + stime, children
# not counted). The first SKIP seconds (start-up) are left out.
# Usage: bench/cpu_use.sh SKIP SECONDS NAME -- COMMAND...
#   NAME: the executable whose process is measured (it may be a child of COMMAND,
#   as under xvfb-run). The command is ended by PID after the window.
set -euo pipefail
skip=$1 seconds=$2 name=$3
shift 4
"$@" >/dev/null 2>&1 &
launcher=$!
# The measured process: the launcher itself or its newest descendant with that name.
find_pid() {
    local pids=($launcher) found="" p c
    while [ ${#pids[@]} -gt 0 ]; do
        p=${pids[0]}; pids=("${pids[@]:1}")
        [ "$(cat /proc/$p/comm 2>/dev/null)" = "$name" ] && found=$p
        for c in $(cat /proc/$p/task/*/children 2>/dev/null); do pids+=("$c"); done
    done
    echo "$found"
}
pid=""
for _ in $(seq 100); do pid=$(find_pid); [ -n "$pid" ] && break; sleep 0.05; done
[ -n "$pid" ] || { echo "cpu_use: no process named $name" >&2; kill "$launcher" 2>/dev/null; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
sleep "$skip"
t0=$(ticks); w0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks); w1=$(date +%s.%N)
kill "$pid" 2>/dev/null || true
wait "$launcher" 2>/dev/null || true
awk -v a="$t0" -v b="$t1" -v w0="$w0" -v w1="$w1" -v hz="$hz" -v n="$name" \
    'BEGIN { cpu = (b - a) / hz; wall = w1 - w0;
             printf "%s: %.3f s of processor time in %.2f s: %.2f %% of one core\n", n, cpu, wall, 100 * cpu / wall }'
