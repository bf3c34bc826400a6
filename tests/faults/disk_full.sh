#!/bin/sh
# Runs the full-disk scenario of faults_tests on a real full disk: a 256 KiB
# tmpfs mapped as drive T: of the Wine prefix.
#
#     disk_full.sh WINEPREFIX WORKDIR FAULTS_TESTS_EXE
#
# A scenario asks for room by creating WORKDIR/handshake/make-room once it
# has seen the disk-full error page; this script then remounts the tmpfs
# larger (64 MiB) and answers with WORKDIR/handshake/room-made, and the
# scenario retries. make-small asks for the 256 KiB again (answer
# small-made), at the start of each scenario. A failed remount answers with
# room-failed or small-failed. The scenario takes the request away, then the
# answer. The tmpfs is unmounted and the drive link removed on every way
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
clear_handshake() {
    for want in room small; do
        rm -f "$handshake/make-$want" "$handshake/$want-made" "$handshake/$want-failed"
    done
}
clear_handshake
mounted=""
linked=""
cleanup() {
    if [ -n "$linked" ]; then rm -f "$drive"; fi
    if [ -n "$mounted" ]; then umount "$mountpoint"; fi
    clear_handshake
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
# Each request is answered once, while the scenario waits for it.
while kill -0 $pid 2>/dev/null; do
    for want in room small; do
        if [ -e "$handshake/make-$want" ] && [ ! -e "$handshake/$want-made" ] &&
            [ ! -e "$handshake/$want-failed" ]; then
            size=64m
            [ "$want" = small ] && size=256k
            if mount -o remount,size=$size "$mountpoint"; then
                touch "$handshake/$want-made"
            else
                echo "remounting the tmpfs to $size failed" >&2
                touch "$handshake/$want-failed"
            fi
        fi
    done
    sleep 0.1
done
wait $pid
status=$?
echo "free on T: at the end: $(df -k "$mountpoint" | awk 'NR == 2 {print $4 " KiB of " $2}')"
exit $status
