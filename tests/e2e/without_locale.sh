#!/bin/sh
# Runs a test program as on a minimal root, where no locale is set: LANG and
# LC_ALL unset, then the environment that scripts/wine-env.sh makes for the
# build tree's prefix (whose wineserver the suite keeps running).
#
#     without_locale.sh SOURCE_DIR BUILD_DIR PROGRAM [ARGUMENT ...]
set -eu
unset LANG LC_ALL
BUILD_DIR=$2
. "$1/scripts/wine-env.sh"
shift 2
exec wine "$@"
