#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the C libraries of the browser edition (zlib, libpng, libmad, MikMod) as
# static WebAssembly libraries from Debian's source packages: downloads them with a
# private apt configuration (the system's own package source, as deb-src), checks every
# file used against the checksums of its .dsc, applies Debian's patches and builds with
# emscripten into WORK_DIR/prefix. A library already built from the same source is kept.
#
#   web/libs.sh WORK_DIR        (the sources and builds in WORK_DIR; the libraries in
#                               WORK_DIR/prefix, the install prefix CMake's TW_WEB_LIBS names)
set -euo pipefail
work=$(realpath -m "${1:?usage: web/libs.sh WORK_DIR}")
prefix="$work/prefix"
mkdir -p "$work" "$prefix"
export NODE_PATH=/usr/share/nodejs  # Debian's emscripten finds its JavaScript modules there

# Debian's source package of each library, at the version the system's Debian release
# carries, and its licence (SPDX), which the page's About box shows.
packages=(zlib libpng1.6 libmad libmikmod)
declare -A licences=([zlib]=Zlib [libpng1.6]=libpng-2.0 [libmad]=GPL-2.0-or-later [libmikmod]=LGPL-2.0-or-later)

say() { echo "web/libs: $*"; }
fail() { echo "web/libs: $*" >&2; exit 1; }

#-----------------------------------------------------------------------------------
# Downloading: apt, with the system's Debian package source turned into a source
# one, in a folder of our own so that the system's apt set-up stays as it is.

apt_dir="$work/apt"
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=root" -q)

# The first stanza of the system's deb822 Debian source (its security suite carries no
# source files that answer), or its one-line "deb" entries, as deb-src.
write_source_list() {
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache"
    rm -f "$apt_dir/parts/"*
    local deb822=/etc/apt/sources.list.d/debian.sources
    if [ -f "$deb822" ]; then
        awk 'BEGIN { RS = ""; ORS = "\n" } NR == 1' "$deb822" |
            sed 's/^Types:.*/Types: deb-src/' > "$apt_dir/parts/debian.sources"
    elif [ -f /etc/apt/sources.list ]; then
        grep -E '^deb ' /etc/apt/sources.list | grep -v security | head -1 |
            sed 's/^deb /deb-src /' > "$apt_dir/parts/debian.list"
    fi
    [ -s "$apt_dir/parts/debian.sources" ] || [ -s "$apt_dir/parts/debian.list" ] ||
        fail "no Debian package source found in /etc/apt"
}

download_sources() {
    local src="$work/sources"
    mkdir -p "$src"
    local missing=()
    for p in "${packages[@]}"; do
        ls "$src/${p}_"*.dsc >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "downloading the source packages ${missing[*]}"
    write_source_list
    apt-get "${apt_opts[@]}" update >"$work/apt-update.log" 2>&1 ||
        { cat "$work/apt-update.log" >&2; fail "apt-get update of the source lists failed"; }
    # libmad's Debian diff is missing on the mirrors (404): apt then fails although
    # the .dsc and the upstream tarball came, which is all we use of it.
    (cd "$src" && apt-get "${apt_opts[@]}" source --download-only "${missing[@]}") >"$work/apt-source.log" 2>&1 || true
    for p in "${missing[@]}"; do
        ls "$src/${p}_"*.dsc >/dev/null 2>&1 || { cat "$work/apt-source.log" >&2; fail "could not download $p"; }
    done
}

#-----------------------------------------------------------------------------------
# Checking and unpacking.

# The file of the .dsc whose name matches the pattern, checked against the .dsc's
# SHA-256 and size; prints its path.
checked_file() {
    local dsc=$1 pattern=$2 dir line sum size name
    dir=$(dirname "$dsc")
    line=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on' "$dsc" |
           awk -v p="$pattern" '$3 ~ p' | head -1)
    [ -n "$line" ] || fail "$(basename "$dsc") lists no file matching $pattern"
    read -r sum size name <<<"$line"
    [ -f "$dir/$name" ] || fail "$name is missing"
    [ "$(stat -c %s "$dir/$name")" = "$size" ] || fail "$name: size differs from $(basename "$dsc")"
    echo "$sum  $dir/$name" | sha256sum -c --quiet - >&2 || fail "$name: checksum differs from $(basename "$dsc")"
    echo "$dir/$name"
}

# Unpacks a package's upstream tarball into a fresh folder and applies the patches of
# its Debian tarball (if it has one) in the order of their series; prints the folder.
unpack() {
    local p=$1 dsc orig debian dir
    dsc=$(ls "$work/sources/${p}_"*.dsc | head -1)
    orig=$(checked_file "$dsc" '\.orig\.tar\.(gz|bz2|xz)$')
    dir="$work/build/$p"
    rm -rf "$dir"
    mkdir -p "$dir"
    tar -xf "$orig" -C "$dir" --strip-components=1
    if grep -qE '\.debian\.tar\.(xz|gz|bz2)$' "$dsc"; then
        debian=$(checked_file "$dsc" '\.debian\.tar\.(xz|gz|bz2)$')
        tar -xf "$debian" -C "$dir"
        if [ -f "$dir/debian/patches/series" ]; then
            local patch
            while read -r patch _; do
                [ -z "$patch" ] || [ "${patch#\#}" != "$patch" ] && continue
                patch -d "$dir" -p1 -s --no-backup-if-mismatch <"$dir/debian/patches/$patch" ||
                    fail "$p: Debian's patch $patch does not apply"
            done <"$dir/debian/patches/series"
        fi
    fi
    echo "$dir"
}

# The .dsc's version, to know whether the library in PREFIX is built from it.
version_of() { awk '/^Version:/ { print $2; exit }' "$(ls "$work/sources/${1}_"*.dsc | head -1)"; }

#-----------------------------------------------------------------------------------
# Building, each with the flags that its build system needs under emscripten.

build_zlib() {
    local dir=$1
    (cd "$dir" && CFLAGS=-O2 emconfigure ./configure --static --prefix="$prefix" &&
        emmake make -j2 libz.a && emmake make install)
}

build_libpng() {
    local dir=$1
    emcmake cmake -S "$dir" -B "$dir/out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_INCLUDE_DIR="$prefix/include" \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" &&
        cmake --build "$dir/out" -j2 && cmake --install "$dir/out"
}

build_libmad() {
    local dir=$1
    # -O3, not -O2: with -O2 its configure adds gcc-only flags that clang refuses.
    (cd "$dir" && NODE_OPTIONS=--no-experimental-fetch CFLAGS=-O3 emconfigure ./configure \
        --prefix="$prefix" --disable-shared --enable-static --disable-aso --enable-fpm=64bit \
        --disable-debugging && emmake make -j2 && emmake make install)
}

build_libmikmod() {
    local dir=$1
    # Emscripten makes its "shared" library a static one; the separate static target
    # would clash with it. No threads: the console runs every thread on one processor.
    emcmake cmake -S "$dir" -B "$dir/out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_STATIC=0 -DENABLE_DOC=0 -DENABLE_OSS=0 \
        -DENABLE_PULSE=0 -DENABLE_ALSA=0 -DENABLE_SDL=0 -DENABLE_OPENAL=0 -DENABLE_STDOUT=0 \
        -DENABLE_PIPE=0 -DENABLE_AIFF=0 -DENABLE_WAV=0 -DENABLE_RAW=0 -DENABLE_DL=0 \
        -DENABLE_THREADS=0 && cmake --build "$dir/out" -j2 && cmake --install "$dir/out"
}

#-----------------------------------------------------------------------------------

download_sources
for p in "${packages[@]}"; do
    version=$(version_of "$p")
    stamp="$prefix/.built-$p"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
        continue
    fi
    say "building $p $version"
    start=$SECONDS
    dir=$(unpack "$p")
    "build_${p%1.6}" "$dir" >"$work/build-$p.log" 2>&1 ||
        { tail -40 "$work/build-$p.log" >&2; fail "building $p failed (log: $work/build-$p.log)"; }
    echo "$version" >"$stamp"
    say "built $p in $((SECONDS - start)) s"
done

# The list of what is built into the page, for its About box (web/about.cmake):
# "PACKAGE VERSION LICENCE" a line, in the order above.
for p in "${packages[@]}"; do
    echo "$p $(version_of "$p") ${licences[$p]}"
done >"$prefix/libraries.txt"
