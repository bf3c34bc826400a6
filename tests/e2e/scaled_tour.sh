#!/bin/sh
# The driven tour at one display scale:
#
#     scaled_tour.sh SOURCE_DIR TREE DPI TOUR_EXE SETUP_EXE
#
# Wine reads the scale (LogPixels) when its wineserver starts, so the tours
# share a prefix of their own, TREE/wineprefix, whose wineserver each one
# starts after setting its scale and stops at the end; the suite's prefix
# and its wineserver are not touched. Each runs on a virtual display of its
# own, large enough for a desktop of 800 x 600 at 96 DPI grown with the scale
# (1600 x 1200 at 192 DPI). Screenshots go to TREE/shots-DPI/.
set -eu
source_dir=$1
tree=$2
dpi=$3
tour_exe=$4
setup_exe=$5

BUILD_DIR="$tree"
WINE_DPI="$dpi"
XVFB_SCREEN=1600x1200x24
unset DISPLAY
. "$source_dir/scripts/wine-env.sh"
trap wine_env_stop EXIT INT TERM
wine_env_start
wine_run_tour "$tour_exe" "$setup_exe" "$tree/shots-$dpi" "$((800 * dpi / 96))x$((600 * dpi / 96))"
