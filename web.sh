#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The browser edition. Installs what is missing (./deps.sh web: emscripten from Debian;
# for the tests ./deps.sh web-test: Debian's chromium, and puppeteer-core from npm),
# builds the C libraries from Debian's source packages (web/libs.sh) and the site into
# build/web/site/.
#
#   ./web.sh [serve] [--listen ADDRESS]
#                      builds, then serves the site on http://127.0.0.1:8000/ (PORT=...);
#                      --listen 0.0.0.0 serves it to the machine's networks too (a phone)
#   ./web.sh build     builds only
#   ./web.sh test      builds, then runs the browser tests in headless Chromium
#   ./web.sh bench     builds, then measures the site (size, time to the title, a frame)
#   ./web.sh cost      builds, then measures what the page costs against the window
#                      (processor time, picture and sound latency: bench/page_cost.mjs)
#   ./web.sh trace     builds, then says where the idle page's time goes (Chromium's
#                      trace and profiler: bench/page_trace.mjs)
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
export NODE_PATH=/usr/share/nodejs  # Debian's emscripten finds its JavaScript modules there
root=$PWD
web=$root/build/web

build() {
    tw_install_deps web
    local start=$SECONDS
    # web/libs.sh's work folder (sources, builds); it installs the libraries into its
    # prefix/, which the `web` preset names as TW_WEB_LIBS.
    web/libs.sh "$web/libs"
    # The project's `web` preset: emscripten's toolchain, the libraries above, the site
    # in build/web/site/.
    cmake --preset web >"$web/configure.log" 2>&1 || { cat "$web/configure.log" >&2; exit 1; }
    cmake --build --preset web
    echo "web: site built in build/web/site/ ($((SECONDS - start)) s)"
}

# Debian's chromium (./deps.sh web-test), and puppeteer-core in build/web/node, the
# versions of web/package-lock.json.
browser_deps() {
    tw_install_deps web-test
    if [ ! -d "$web/node/node_modules/puppeteer-core" ] || ! cmp -s web/package-lock.json "$web/node/package-lock.json"; then
        mkdir -p "$web/node"
        cp web/package.json web/package-lock.json "$web/node/"
        (cd "$web/node" && npm ci --no-audit --no-fund --loglevel=error)
    fi
}

# The desktop build the tests compare with.
native_game() {
    if [ ! -x build/release/tumblerwerk ]; then
        cmake --preset release >/dev/null
        cmake --build --preset release --target tumblerwerk
    fi
}

case "${1:-serve}" in
    build)
        build
        ;;
    serve|--listen)
        [ "${1:-}" = serve ] && shift
        address=127.0.0.1
        if [ $# -gt 0 ]; then
            [ "$1" = --listen ] && [ $# -eq 2 ] || { echo "usage: ./web.sh [serve] [--listen ADDRESS]" >&2; exit 2; }
            address=$2
        fi
        build
        exec node web/serve.mjs "$web/site" "${PORT:-8000}" "$address"
        ;;
    test)
        start=$SECONDS
        build
        browser_deps
        native_game
        echo "=== browser tests ==="
        TW_NODE_MODULES="$web/node/node_modules" TW_SITE="$web/site" TW_GAME="$root/build/release/tumblerwerk" \
            node --test tests/web/*_test.mjs
        echo "web: built and tested in $((SECONDS - start)) s"
        ;;
    bench)
        build
        browser_deps
        cmake --build --preset web --target scene_web
        # The desktop figure it is set against: the bench preset's scene_bench.
        tw_install_deps bench
        cmake --preset bench >/dev/null
        cmake --build --preset bench --target scene_bench
        TW_NODE_MODULES="$web/node/node_modules" node bench/web_bench.mjs "$web/site" build/bench/bench/scene_bench
        ;;
    cost)
        build
        browser_deps
        native_game
        tw_install_deps test  # the window it is measured against runs under Xvfb
        TW_NODE_MODULES="$web/node/node_modules" node bench/page_cost.mjs "$web/site" build/release/tumblerwerk
        ;;
    trace)
        build
        browser_deps
        TW_NODE_MODULES="$web/node/node_modules" node bench/page_trace.mjs "$web/site" "${TW_SECONDS:-5}"
        ;;
    *)
        echo "usage: ./web.sh [serve [--listen ADDRESS]|build|test|bench|cost|trace]" >&2
        exit 2
        ;;
esac
