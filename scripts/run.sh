#!/bin/sh
# The run command: installs what is missing, builds setup.exe and runs it
# under Wine. With a display (DISPLAY set) you click through the wizard
# yourself. Without one, a virtual display is started and the end-to-end
# driver takes one complete first run with the defaults inside a Wine virtual
# desktop, saving a screenshot of every page and of the directory chooser in
# $BUILD_DIR/screenshots/, then shows where the dictionary went and what was
# registered. BUILD_DIR (default build) picks the build tree.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-$PWD/build}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$PWD/$BUILD_DIR" ;; esac

scripts/install-deps.sh

# The configuration is CMakePresets.json's, in BUILD_DIR.
cmake --preset mingw -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target setup e2e_tour

setup_exe="$BUILD_DIR/resources/setup.exe"
tour_exe="$BUILD_DIR/tests/e2e/e2e_tour.exe"
interactive=""
[ -n "${DISPLAY:-}" ] && interactive=yes

. scripts/wine-env.sh
trap wine_env_stop EXIT INT TERM
wine_env_start

# The keys as product/product.h names them (LOCATION_KEY, UNINSTALL_KEY).
location_key='HKLM\Software\Tamberlyn\Dizedudeviro'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TamberlynDictionaries'

if [ -n "$interactive" ]; then
    echo "running $setup_exe on $DISPLAY"
    wine "$setup_exe" || true
else
    shots="$BUILD_DIR/screenshots"
    echo "no display: a driven first run on a virtual display ($DISPLAY)"
    status=0
    wine_run_tour "$tour_exe" "$setup_exe" "$shots" 800x600 || status=$?
    echo "screenshots in $shots:"
    ls "$shots"/*.png 2>/dev/null | sed 's/^/    /'
    [ $status -eq 0 ] || exit 1
fi

echo
echo "registered:"
wine reg query "$location_key" 2>/dev/null | tr -d '\r' | sed '/^$/d' || echo "    (no install location)"
wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | sed '/^$/d' || echo "    (no uninstall entry)"
dir=$(wine reg query "$location_key" /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
if [ -n "$dir" ]; then
    unix_dir=$(winepath -u "$dir" 2>/dev/null)
    echo
    echo "the dictionary went to $dir ($unix_dir), times in UTC:"
    TZ=UTC ls -l --time-style=+'%Y-%m-%d %H:%M:%S' "$unix_dir" | sed '1d; s/^/    /'
fi
