#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The manual page and --help stay in step: the options that `tumblerwerk --help` lists
# (its lines that begin with an option, "--help, --version" among them) are exactly the
# options the manual's OPTIONS section describes (the headings of its .TP entries).
#   manual_options.sh GAME MANUAL
set -eu
game=$1 manual=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$game" --help >"$work/help"
grep -E '^  --' "$work/help" | grep -oE -- '--[a-z][a-z-]*' | sort -u >"$work/from-help"
awk '/^\.SH /{ in_options = ($2 == "OPTIONS") } in_options && after_tp { print } { after_tp = ($0 == ".TP") }' \
    "$manual" | sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z-]*' | sort -u >"$work/from-manual"

[ -s "$work/from-help" ] || { echo "no options found in --help:"; cat "$work/help"; exit 1; }
if ! diff -u "$work/from-help" "$work/from-manual" >"$work/diff"; then
    echo "the options of --help (-) and of the manual's OPTIONS (+) differ:"
    cat "$work/diff"
    exit 1
fi
echo "--help and the manual both list: $(tr '\n' ' ' <"$work/from-help")"
