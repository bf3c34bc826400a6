#!/usr/bin/env python3
"""The package builder takes a ready raw deflate stream only when it inflates
to exactly the entry's bytes, and the zopfli cache hands out a stream without
running zopfli again, and never a damaged one."""
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(root, "scripts"))
import make_package  # noqa: E402

DEFLATE_CACHED = os.path.join(root, "scripts", "deflate_cached.py")
MAKE_PACKAGE = os.path.join(root, "scripts", "make_package.py")
DATA = b"".join(b"mot %d, orthographe %d\r\n" % (i, i * 7 % 13) for i in range(3000))


def raw_deflate(data, level):
    compressor = zlib.compressobj(level, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


# Level 1 differs from the builder's own level 9, so a package that holds
# these bytes took the stream it was given.
STREAM = raw_deflate(DATA, 1)
assert STREAM != make_package.compress(DATA)

REFUSED = [
    # what, entry, words of the refusal
    ("a stream of other bytes", ("French.dic", DATA, "deflated", raw_deflate(DATA[:-1], 1)), "other bytes"),
    ("a stream cut before its end", ("French.dic", DATA, "deflated", STREAM[:-3]), "ends before"),
    ("a stream with bytes after its end", ("French.dic", DATA, "deflated", STREAM + b"\0"), "after its end"),
    ("bytes that are no deflate stream", ("French.dic", DATA, "deflated", b"\xff" * 20), "not valid"),
    ("a stream for a stored entry", ("French.dic", DATA, "stored", STREAM), "stored entry"),
]


def stored_bytes_of(archive, name):
    """The entry's bytes as they lie in the archive (its compressed data)."""
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo(name)
    with open(archive, "rb") as f:
        f.seek(info.header_offset)
        header = f.read(30)
        name_length, extra_length = struct.unpack("<HH", header[26:30])
        f.seek(info.header_offset + 30 + name_length + extra_length)
        return info, f.read(info.compress_size)


def check(what, ok, detail=""):
    print("%s: %s%s" % ("ok" if ok else "FAILED", what, "" if ok else " -> " + detail))
    return 0 if ok else 1


def run(command, env=None):
    return subprocess.run(command, capture_output=True, text=True, env=env)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        data_path = os.path.join(work, "French.dic")
        stream_path = os.path.join(work, "French.dic.deflate")
        with open(data_path, "wb") as f:
            f.write(DATA)
        with open(stream_path, "wb") as f:
            f.write(STREAM)

        # The command line form: the entry holds the given stream as it is,
        # and reads back as the file.
        archive = os.path.join(work, "package.zip")
        result = run([sys.executable, MAKE_PACKAGE, "-o", archive, "licence.txt=%s:stored" % data_path,
                      "French.dic=%s:deflated:%s" % (data_path, stream_path)])
        failures += check("NAME=PATH:deflated:STREAM is accepted", result.returncode == 0, result.stderr)
        if result.returncode == 0:
            info, packed = stored_bytes_of(archive, "French.dic")
            with zipfile.ZipFile(archive) as z:
                read_back = z.read("French.dic")
            failures += check("the entry holds the given stream, method 8, with the file's size and CRC-32",
                              packed == STREAM and info.compress_type == 8 and info.file_size == len(DATA) and
                              info.CRC == zlib.crc32(DATA), "method %d, %d bytes" % (info.compress_type, len(packed)))
            failures += check("the entry reads back as the file", read_back == DATA)

        for what, entry, words in REFUSED:
            try:
                make_package.build_package([entry])
                failures += check("refused: " + what, False, "accepted")
            except make_package.PackageError as error:
                failures += check("refused: " + what, words in str(error), str(error))

        # The zopfli cache: a first run fills it, a second needs no zopfli at
        # all, a damaged entry is made anew, other bytes get a key of their own.
        cache = os.path.join(work, "cache")
        out = os.path.join(work, "out.deflate")
        no_zopfli = dict(os.environ, PATH=os.path.join(work, "empty-path"))
        command = [sys.executable, DEFLATE_CACHED, "--cache", cache, data_path, out]

        def output_inflates():
            with open(out, "rb") as f:
                return zlib.decompress(f.read(), -15) == DATA

        result = run(command)
        failures += check("zopfli's stream inflates to the file", result.returncode == 0 and output_inflates(),
                          result.stderr)
        entries = os.listdir(cache) if os.path.isdir(cache) else []
        failures += check("one cache entry after the first run", len(entries) == 1, repr(entries))
        os.remove(out)
        result = run(command, env=no_zopfli)
        failures += check("the second run takes the cached stream without zopfli",
                          result.returncode == 0 and output_inflates(), result.stderr)
        if len(entries) == 1:
            with open(os.path.join(cache, entries[0]), "wb") as f:
                f.write(STREAM[:-3])
            result = run(command, env=no_zopfli)
            failures += check("a damaged cache entry is not handed out", result.returncode != 0, result.stderr)
            result = run(command)
            failures += check("a damaged cache entry is made anew", result.returncode == 0 and output_inflates(),
                              result.stderr)
        with open(data_path, "ab") as f:
            f.write(b"un mot de plus\r\n")
        result = run(command)
        failures += check("other bytes get a cache entry of their own",
                          result.returncode == 0 and len(os.listdir(cache)) == 2, result.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
