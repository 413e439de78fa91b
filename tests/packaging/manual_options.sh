#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The manual page, the README and --help stay in step: the options that
# `tumblerwerk --help` lists (its lines that begin with an option, "--help, --version"
# among them) are exactly the options the manual's OPTIONS section describes (the
# headings of its .TP entries) and those the README's "## Options" block lists.
#   manual_options.sh GAME MANUAL README
set -eu
game=$1 manual=$2 readme=$3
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
awk '/^## /{ in_options = ($0 == "## Options") } in_options' "$readme" | grep -E '^  --' |
    grep -oE -- '--[a-z][a-z-]*' | sort -u >"$work/from-readme"
if ! diff -u "$work/from-help" "$work/from-readme" >"$work/diff"; then
    echo "the options of --help (-) and of the README's Options (+) differ:"
    cat "$work/diff"
    exit 1
fi
echo "--help, the manual and the README all list: $(tr '\n' ' ' <"$work/from-help")"
