#!/usr/bin/env python3
"""Writes the method-14 (LZMA) entry data of a file, made by lzma_pack,
through a cache.

    python3 scripts/lzma_cached.py --cache DIR --tool LZMA_PACK --settings LC LP PB DICTIONARY END_MARKER \\
        INPUT OUTPUT

The output is what a ZIP entry of method 14 holds: the encoder's version,
the properties and the stream (see scripts/lzma_pack.c). Encoding the
dictionary takes a few seconds, so the output is kept in DIR under the
SHA-256 of the settings, the encoder's version and the input, as the zopfli
streams are (scripts/deflate_cached.py): a rebuild, a new tree that shares
DIR, or an input that returns to earlier bytes does not pay again. A cached
entry is used only when lzma_pack decodes it to exactly the input; one that
does not (a damaged cache) is made anew (scripts/stream_cache.py, the cache
both share).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

from stream_cache import cached_or_made, write_replacing

SDK_VERSION_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "third_party", "lzma-sdk",
                                  "7zVersion.h")


def sdk_version():
    with open(SDK_VERSION_HEADER) as f:
        found = re.search(r'#define MY_VERSION_NUMBERS "([^"]+)"', f.read())
    if not found:
        raise RuntimeError("%s names no version" % SDK_VERSION_HEADER)
    return found.group(1)


def decodes_to(tool, packed_path, data, scratch_dir):
    """Whether lzma_pack decodes the entry data at packed_path to data."""
    fd, decoded = tempfile.mkstemp(dir=scratch_dir, suffix=".decoded")
    os.close(fd)
    try:
        result = subprocess.run([tool, "decode", str(len(data)), packed_path, decoded], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        if result.returncode != 0:
            return False
        with open(decoded, "rb") as f:
            return f.read() == data
    finally:
        os.remove(decoded)


def pack(tool, settings, input_path, cache_dir):
    """The input's method-14 entry data, from the cache or made by lzma_pack."""
    with open(input_path, "rb") as f:
        data = f.read()

    def make(path):
        subprocess.run([tool, "encode"] + settings + [input_path, path], check=True)

    return cached_or_made(cache_dir, ["lzma_pack", sdk_version()] + settings, ".lzma", data, make,
                          lambda path: decodes_to(tool, path, data, cache_dir),
                          "lzma_pack's stream for %s does not decode to the file" % input_path)


def main(argv):
    parser = argparse.ArgumentParser(description="Method-14 entry data of a file by lzma_pack, through a cache.")
    parser.add_argument("--cache", required=True, help="directory of cached entry data")
    parser.add_argument("--tool", required=True, help="the lzma_pack executable")
    parser.add_argument("--settings", nargs=5, required=True, metavar=("LC", "LP", "PB", "DICTIONARY", "END_MARKER"))
    parser.add_argument("input")
    parser.add_argument("output")
    args = parser.parse_args(argv)
    try:
        packed = pack(args.tool, args.settings, args.input, args.cache)
    except (OSError, subprocess.CalledProcessError, RuntimeError) as error:
        print("lzma_cached: %s" % error, file=sys.stderr)
        return 1
    write_replacing(args.output, packed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
