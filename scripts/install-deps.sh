#!/bin/sh
# Installs what the build and the tests need on Debian 12 or 13, only what
# is missing, quietly. Safe to run again. osslsigncode and openssl sign a
# build and make the tests' throw-away certificate; zopfli deflates the
# compressed package; gcc builds lzma_pack, the LZMA encoder that runs on
# the build machine; fonts-wine holds Wine's versions of the fonts Windows
# has, without which every dialog falls back to DejaVu Sans, and
# fonts-wqy-microhei the Greek and CJK letters that Wine's Tahoma lacks,
# linked to it for the controls that show names (see scripts/wine-env.sh).
# The package names are the same on both releases.
#
#     scripts/install-deps.sh [PACKAGE ...]
#
# Extra Debian package names on the command line are installed the same
# way, with the build's own (the benchmark adds its tools so).
set -eu

packages="cmake make python3 git gcc libc6-dev g++-mingw-w64-i686 binutils-mingw-w64-i686 libz-mingw-w64-dev
wine wine32:i386 wine64 fonts-wine fonts-wqy-microhei xvfb xauth x11-utils googletest wfrench imagemagick
osslsigncode openssl zopfli $*"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages:$missing (run as root to install them)" >&2
    exit 1
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null
