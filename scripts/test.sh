#!/bin/sh
# The test command: installs what is missing, builds, and runs every test
# under Wine. Exits non-zero on any failure. BUILD_DIR (default build) picks
# the build tree; CTEST_ARGS is passed on to ctest.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-$PWD/build}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$PWD/$BUILD_DIR" ;; esac

scripts/install-deps.sh

# The configuration is CMakePresets.json's, in BUILD_DIR.
cmake --preset mingw -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

. scripts/wine-env.sh
trap wine_env_stop EXIT INT TERM
wine_env_start

status=0
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" --output-on-failure ${CTEST_ARGS:-} || status=$?
exit $status
