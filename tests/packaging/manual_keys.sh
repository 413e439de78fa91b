#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The manual page's KEYS and SETTINGS sections are the ones the key table and the table
# of settings make: everything from its ".SH KEYS" line through its SETTINGS section is
# exactly what manual_keys writes, each section where the tables put it.
#   manual_keys.sh MANUAL_KEYS MANUAL
set -eu
tool=$1 manual=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" >"$work/table"
for section in KEYS SETTINGS; do
    awk -v want="$section" '/^\.SH /{ on = ($2 == want) } on' "$work/table" >"$work/table.$section"
    awk -v want="$section" '/^\.SH /{ on = ($2 == want) } on' "$manual" >"$work/manual.$section"
    [ -s "$work/table.$section" ] || { echo "the tables make no $section section"; exit 1; }
    [ -s "$work/manual.$section" ] || { echo "no $section section in $manual"; exit 1; }
    if ! diff -u "$work/table.$section" "$work/manual.$section" >"$work/diff"; then
        echo "the tables' $section section (-) and the manual's (+) differ:"
        cat "$work/diff"
        exit 1
    fi
    echo "the manual's $section section is the table's ($(grep -c '^' "$work/manual.$section") lines)"
done
