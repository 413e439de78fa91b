#!/bin/bash
# Installs what is missing, builds Tumblerwerk (release) and starts it in a window.
# Arguments go to the game (for example --scale 2, or --headless --max-frames 600).
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
tw_install_deps
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/tumblerwerk "$@"
