#!/bin/sh
# Runs the full-disk scenario of faults_tests on a real full disk: a 256 KiB
# tmpfs mapped as drive T: of the Wine prefix.
#
#     disk_full.sh WINEPREFIX WORKDIR FAULTS_TESTS_EXE
#
# The scenario asks for room by creating WORKDIR/handshake/make-room once it
# has seen the disk-full error page; this script then remounts the tmpfs
# larger and answers with WORKDIR/handshake/room-made, and the scenario
# retries. The tmpfs is unmounted and the drive link removed on every way
# out. Mounting needs root: without it, or when the mount fails, the test is
# reported as skipped (exit code 77).
set -u
SKIP=77
prefix=$1
work=$2
exe=$3
mountpoint=$work/tmpfs
handshake=$work/handshake
drive=$prefix/dosdevices/t:

if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: mounting the 256 KiB tmpfs for the full disk needs root"
    exit $SKIP
fi
if [ ! -d "$prefix/dosdevices" ]; then
    echo "no Wine prefix at $prefix" >&2
    exit 1
fi
mkdir -p "$mountpoint" "$handshake"
# What a run that was killed before its clean-up may have left: our own link
# and our own mount. Any other drive T: is not ours to replace.
if [ -L "$drive" ] && [ "$(readlink "$drive")" = "$mountpoint" ]; then
    rm -f "$drive"
fi
if [ -e "$drive" ] || [ -L "$drive" ]; then
    echo "drive T: of $prefix is taken already ($(readlink "$drive" || true))" >&2
    exit 1
fi
if mountpoint -q "$mountpoint" 2>/dev/null; then
    umount "$mountpoint"
fi
rm -f "$handshake/make-room" "$handshake/room-made" "$handshake/room-failed"
mounted=""
linked=""
cleanup() {
    if [ -n "$linked" ]; then rm -f "$drive"; fi
    if [ -n "$mounted" ]; then umount "$mountpoint"; fi
    rm -f "$handshake/make-room" "$handshake/room-made" "$handshake/room-failed"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

if ! mount -t tmpfs -o size=256k tmpfs "$mountpoint"; then
    echo "SKIPPED: mount -t tmpfs failed (no mount permission in this environment)"
    exit $SKIP
fi
mounted=1
ln -s "$mountpoint" "$drive"
linked=1

WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    FAULTS_FULL_DRIVE='T:' FAULTS_HANDSHAKE="Z:$(echo "$handshake" | tr / '\\')" \
    wine "$exe" --gtest_filter='DiskFull.*' &
pid=$!
# Room is made once, when the scenario asks for it, while it waits.
while kill -0 $pid 2>/dev/null; do
    if [ -e "$handshake/make-room" ] && [ ! -e "$handshake/room-made" ]; then
        if mount -o remount,size=64m "$mountpoint"; then
            touch "$handshake/room-made"
        else
            echo "remounting the tmpfs larger failed" >&2
            touch "$handshake/room-failed"
        fi
    fi
    sleep 0.1
done
wait $pid
status=$?
echo "free on T: at the end: $(df -k "$mountpoint" | awk 'NR == 2 {print $4 " KiB of " $2}')"
exit $status
