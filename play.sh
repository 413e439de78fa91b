#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what the game needs (./deps.sh game), builds the game alone (the "play"
# preset: no tests, tools or benchmarks) and starts it in a window.
# Arguments go to the game (for example --scale 2, or --headless --max-frames 600).
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
tw_install_deps
cmake --preset play >/dev/null
cmake --build --preset play
exec ./build/play/tumblerwerk "$@"
