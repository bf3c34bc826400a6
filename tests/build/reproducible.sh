#!/bin/sh
# Builds setup.exe twice, from two copies of the source in different
# directories, and fails unless the two executables are byte-identical.
set -eu
source_dir="$1"
work=$(mktemp -d /tmp/reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT

for side in first second; do
    src="$work/$side/source-of-$side"
    mkdir -p "$src"
    (cd "$source_dir" && git ls-files -z | xargs -0 cp --parents -t "$src")
    cmake -S "$src" -B "$work/$side/build-$side" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
    cmake --build "$work/$side/build-$side" --target setup -j "$(nproc)" >/dev/null
done

a=$(find "$work/first/build-first" -name setup.exe | head -n 1)
b=$(find "$work/second/build-second" -name setup.exe | head -n 1)
if cmp "$a" "$b"; then
    echo "setup.exe is byte-identical in both builds ($(wc -c <"$a") bytes)"
else
    echo "setup.exe differs between two builds of the same source" >&2
    exit 1
fi
