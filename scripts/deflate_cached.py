#!/usr/bin/env python3
"""Writes the raw deflate stream of a file, made by zopfli, through a cache.

    python3 scripts/deflate_cached.py --cache DIR INPUT OUTPUT

zopfli (`zopfli --deflate`, raw deflate with no zlib or gzip wrapper) packs
tighter than zlib at level 9 but takes seconds per megabyte: the dictionary
costs about 15 s. Its output is therefore kept in DIR under the SHA-256 of
the input (and of the zopfli options), so that a rebuild, a new tree that
shares DIR, or an input that returns to earlier bytes does not pay again. A
cached stream is used only when it inflates to exactly the input; one that
does not (a damaged cache) is made anew (scripts/stream_cache.py, which the
LZMA entries' cache shares).
"""

import argparse
import subprocess
import sys
import zlib

from stream_cache import cached_or_made, write_replacing

ZOPFLI_OPTIONS = ["--deflate", "--i15"]


def inflates_to(stream, data):
    inflater = zlib.decompressobj(-15)
    try:
        produced = inflater.decompress(stream) + inflater.flush()
    except zlib.error:
        return False
    return inflater.eof and not inflater.unused_data and produced == data


def deflate(input_path, cache_dir):
    """The input's raw deflate stream, from the cache or made by zopfli."""
    with open(input_path, "rb") as f:
        data = f.read()

    def make(path):
        with open(path, "wb") as out:
            subprocess.run(["zopfli"] + ZOPFLI_OPTIONS + ["-c", input_path], stdout=out, check=True)

    def stream_at_inflates(path):
        with open(path, "rb") as f:
            return inflates_to(f.read(), data)

    return cached_or_made(cache_dir, ["zopfli"] + ZOPFLI_OPTIONS, ".deflate", data, make, stream_at_inflates,
                          "zopfli's stream for %s does not inflate to the file" % input_path)


def main(argv):
    parser = argparse.ArgumentParser(description="Raw deflate stream of a file by zopfli, through a cache.")
    parser.add_argument("--cache", required=True, help="directory of cached streams")
    parser.add_argument("input")
    parser.add_argument("output")
    args = parser.parse_args(argv)
    try:
        stream = deflate(args.input, args.cache)
    except (OSError, subprocess.CalledProcessError, RuntimeError) as error:
        print("deflate_cached: %s" % error, file=sys.stderr)
        return 1
    write_replacing(args.output, stream)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
