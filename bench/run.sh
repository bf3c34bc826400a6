#!/bin/sh
# The benchmark command: setup.exe against an NSIS installer of the same
# pages, payload and registry values, in one run, under one Wine prefix and
# one display. Installs what it needs (Debian's nsis, the host compiler and
# Xlib headers for the map timer, and the build's own packages), builds a
# benchmark tree and, inside it, a tree of the same source with
# PACKAGE_COMPRESSION=deflate and one with PACKAGE_COMPRESSION=lzma, then
# runs bench/bench.py, which prints the medians, the ratios and the targets
# for the three package variants.
#
#     bench/run.sh                 RUNS (default 7) runs of every case
#
# BUILD_DIR (default build-bench) picks the build tree; the Wine prefix and
# the deflate and lzma trees (variant-deflate, variant-lzma) live inside it. Not part of the tests.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-$PWD/build-bench}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$PWD/$BUILD_DIR" ;; esac
export BUILD_DIR

# The build's packages and the benchmark's own: NSIS, the host compiler and
# the Xlib headers of the map timer.
scripts/install-deps.sh nsis gcc libc6-dev libx11-dev

# Both trees are configured by CMakePresets.json's preset, with the
# benchmark's settings on top.
cmake --preset mingw -B "$BUILD_DIR" -DBUILD_BENCH=ON -DPACKAGE_COMPRESSION=stored >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target setup Uninstall bench_programs >/dev/null
# The deflate variant shares the benchmark tree's zopfli cache: only the
# first run pays for deflating the dictionary.
DEFLATE_DIR="$BUILD_DIR/variant-deflate"
export DEFLATE_DIR
cmake --preset mingw -B "$DEFLATE_DIR" -DPACKAGE_COMPRESSION=deflate -DZOPFLI_CACHE_DIR="$BUILD_DIR/zopfli-cache" \
    >/dev/null
cmake --build "$DEFLATE_DIR" -j "$(nproc)" --target setup >/dev/null
# The lzma variant likewise shares the benchmark tree's LZMA cache.
LZMA_DIR="$BUILD_DIR/variant-lzma"
export LZMA_DIR
cmake --preset mingw -B "$LZMA_DIR" -DPACKAGE_COMPRESSION=lzma -DLZMA_CACHE_DIR="$BUILD_DIR/lzma-cache" >/dev/null
cmake --build "$LZMA_DIR" -j "$(nproc)" --target setup >/dev/null
mkdir -p "$BUILD_DIR/bench"
gcc -O2 -Wall -Wextra -Werror -o "$BUILD_DIR/bench/xmap" bench/xmap.c -lX11

. scripts/wine-env.sh
trap wine_env_stop EXIT INT TERM
wine_env_start

python3 bench/bench.py
