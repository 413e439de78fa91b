#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The start-up: the game's data folder becomes the working directory (beside the
# executable, else share/tumblerwerk beside its bin/), the game gets at most 19
# arguments and its result as the exit status, and options are checked.
probe="$1"
dir=$(cd "$(dirname "$probe")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
cd /tmp || exit 1

out=$("$probe" --headless --max-frames 5 a b c); status=$?
[ "$status" = 7 ] || fail "the game's result is the exit status (got $status)"
echo "$out" | grep -qx "cwd $dir" || fail "working directory: $out"
echo "$out" | grep -qx "argc 4" || fail "argument count: $out"
echo "$out" | grep -qx "last null" || fail "argv ends with a null entry"

# The data folder, in an installed layout: bin/ and share/tumblerwerk/ (the probe's data
# file is probe.dat or probe.png), the program started through a link on another path.
tree=$(mktemp -d)
mkdir -p "$tree/bin" "$tree/share/tumblerwerk" "$tree/path"
cp "$probe" "$tree/bin/probe"
ln -s "$tree/bin/probe" "$tree/path/probe"
: > "$tree/share/tumblerwerk/probe.dat"
out=$("$tree/path/probe" --headless --max-frames 5 2>"$tree/err")
echo "$out" | grep -qx "cwd $tree/share/tumblerwerk" || fail "installed: the data folder is share/tumblerwerk: $out"
[ -s "$tree/err" ] && fail "installed: nothing to report: $(cat "$tree/err")"
: > "$tree/bin/probe.png"
out=$("$tree/path/probe" --headless --max-frames 5 2>"$tree/err")
echo "$out" | grep -qx "cwd $tree/bin" || fail "data beside the executable come first: $out"
rm "$tree/bin/probe.png" "$tree/share/tumblerwerk/probe.dat"
out=$("$tree/path/probe" --headless --max-frames 5 2>"$tree/err"); status=$?
[ "$status" = 7 ] || fail "without data the game still runs (got $status)"
echo "$out" | grep -qx "cwd $tree/bin" || fail "without data it runs in the executable's folder: $out"
grep -qx "start-up: no game data in $tree/bin and $tree/share/tumblerwerk" "$tree/err" ||
    fail "without data both folders searched are named: $(cat "$tree/err")"
rm -rf "$tree"

out=$("$probe" --headless $(seq 1 30))
echo "$out" | grep -qx "argc 19" || fail "arguments are cut at 19: $out"
echo "$out" | grep -qx "arg 18" || fail "the first 18 after the name are kept"
echo "$out" | grep -q "arg 19" && fail "the 19th is cut"

"$probe" --bogus >/dev/null 2>&1; [ $? = 2 ] || fail "an unknown option exits with 2"
"$probe" --bogus 2>&1 | grep -q "usage:" || fail "an unknown option prints the usage"
"$probe" --max-frames x --headless >/dev/null 2>&1; [ $? = 2 ] || fail "a bad number exits with 2"
"$probe" --headless --max-frames >/dev/null 2>&1; [ $? = 2 ] || fail "a missing value exits with 2"
"$probe" --version | grep -qx "Probe 1.1" || fail "--version names the module"
"$probe" --help | grep -q -- "--max-frames N" || fail "--help lists the options"

# The wall clock keeps going past the first seconds (its arithmetic must not overflow):
# 240 blanks paced by the wall clock (four seconds) end the run with status 0.
timeout 60 "$probe" --realtime --max-frames 240 wait >/dev/null; status=$?
[ "$status" = 0 ] || fail "a wall-clock run of 240 blanks ends (got $status)"

printf '0 START\n3 JUMP\n' > /tmp/startup_bad.script
err=$("$probe" --headless --script /tmp/startup_bad.script 2>&1); status=$?
[ "$status" = 2 ] || fail "a bad script exits with 2 (got $status)"
echo "$err" | grep -q "^/tmp/startup_bad.script:2: unknown button 'JUMP'" || fail "bad script message: $err"
echo "$err" | grep -q "^cwd" && fail "a bad script is refused before the run starts"
rm -f /tmp/startup_bad.script
echo "startup: all checks passed"
