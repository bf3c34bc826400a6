#!/bin/sh
# Runs a test program in a prefix of its own, TREE/wineprefix, whose ANSI
# code page is 1252 (LANG=C.UTF-8, as on an English or French Windows) and
# whose user's temporary folder (TEMP and TMP) is "C:\Врем 字", a name that
# code page cannot spell. The suite's prefix keeps its own temporary folder.
# Wine takes TEMP from the prefix's HKCU\Environment when its wineserver
# starts, so the first run sets it there and starts the wineserver again.
# Each run has a virtual display of its own.
#
#     unicode_prefix.sh SOURCE_DIR TREE PROGRAM [ARGUMENT ...]
set -eu
source_dir=$1
BUILD_DIR=$2
shift 2

unset DISPLAY LC_ALL
export LANG=C.UTF-8
. "$source_dir/scripts/wine-env.sh"
trap wine_env_stop EXIT INT TERM
wine_env_start

temp='C:\Врем 字'
mkdir -p "$WINEPREFIX/drive_c/Врем 字"
marker="$WINEPREFIX/.unicode-temp"
if [ "$(cat "$marker" 2>/dev/null || true)" != "$temp" ]; then
    wine reg add 'HKCU\Environment' /v TEMP /d "$temp" /f >/dev/null 2>&1
    wine reg add 'HKCU\Environment' /v TMP /d "$temp" /f >/dev/null 2>&1
    wineserver -k || true
    wineserver -w
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    printf '%s\n' "$temp" >"$marker"
fi
wine "$@"
