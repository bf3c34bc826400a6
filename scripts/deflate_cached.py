#!/usr/bin/env python3
"""Writes the raw deflate stream of a file, made by zopfli, through a cache.

    python3 scripts/deflate_cached.py --cache DIR INPUT OUTPUT

zopfli (`zopfli --deflate`, raw deflate with no zlib or gzip wrapper) packs
tighter than zlib at level 9 but takes seconds per megabyte: the dictionary
costs about 15 s. Its output is therefore kept in DIR under the SHA-256 of
the input (and of the zopfli options), so that a rebuild, a new tree that
shares DIR, or an input that returns to earlier bytes does not pay again. A
cached stream is used only when it inflates to exactly the input; one that
does not (a damaged cache) is made anew.
"""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import zlib

ZOPFLI_OPTIONS = ["--deflate", "--i15"]


def inflates_to(stream, data):
    inflater = zlib.decompressobj(-15)
    try:
        produced = inflater.decompress(stream) + inflater.flush()
    except zlib.error:
        return False
    return inflater.eof and not inflater.unused_data and produced == data


def cache_key(data):
    digest = hashlib.sha256()
    digest.update(" ".join(["zopfli"] + ZOPFLI_OPTIONS).encode() + b"\0")
    digest.update(data)
    return digest.hexdigest()


def deflate(input_path, cache_dir):
    """The input's raw deflate stream, from the cache or made by zopfli."""
    with open(input_path, "rb") as f:
        data = f.read()
    os.makedirs(cache_dir, exist_ok=True)
    cached = os.path.join(cache_dir, cache_key(data) + ".deflate")
    if os.path.exists(cached):
        with open(cached, "rb") as f:
            stream = f.read()
        if inflates_to(stream, data):
            return stream
    # Written beside the cache entry and renamed over it, so that a cut-off
    # run never leaves half a stream under the input's key.
    fd, partial = tempfile.mkstemp(dir=cache_dir, suffix=".partial")
    try:
        with os.fdopen(fd, "wb") as out:
            subprocess.run(["zopfli"] + ZOPFLI_OPTIONS + ["-c", input_path], stdout=out, check=True)
        with open(partial, "rb") as f:
            stream = f.read()
        if not inflates_to(stream, data):
            raise RuntimeError("zopfli's stream for %s does not inflate to the file" % input_path)
        os.replace(partial, cached)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return stream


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
    partial = args.output + ".partial"
    with open(partial, "wb") as out:
        out.write(stream)
    os.replace(partial, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
