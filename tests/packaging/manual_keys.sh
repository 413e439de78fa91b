#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The manual page's KEYS section is the one the key table makes: everything from its
# ".SH KEYS" line to the next section is exactly what manual_keys writes.
#   manual_keys.sh MANUAL_KEYS MANUAL
set -eu
tool=$1 manual=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" >"$work/table"
awk '/^\.SH /{ in_keys = ($2 == "KEYS") } in_keys' "$manual" >"$work/manual"
[ -s "$work/manual" ] || { echo "no KEYS section in $manual"; exit 1; }
if ! diff -u "$work/table" "$work/manual" >"$work/diff"; then
    echo "the key table's section (-) and the manual's KEYS (+) differ:"
    cat "$work/diff"
    exit 1
fi
echo "the manual's KEYS section is the key table's ($(grep -c '^' "$work/manual") lines)"
