#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, then builds and runs every test three ways: release,
# AddressSanitizer + UndefinedBehaviorSanitizer (with leak detection), ThreadSanitizer.
# A failing test or a sanitizer report fails the run. TW_PRESETS="release" limits it.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
tw_install_deps test  # the game's packages and the tests' (./deps.sh test)
for preset in ${TW_PRESETS:-release asan tsan}; do
    echo "=== $preset ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2
done
./web.sh test  # the browser edition: builds the site, runs the browser tests in headless Chromium
