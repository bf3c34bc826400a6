#!/usr/bin/env python3
"""The package builder's LZMA entries and the LZMA cache: an entry holds
lzma_pack's data as they are, with flag bit 1 exactly when the stream closes
with an end marker, data that do not decode to the entry's bytes are refused,
and the cache hands out a stream without encoding again only while it still
decodes to the file.

    python3 tests/build/lzma_stream_test.py LZMA_PACK
"""
import io
import os
import stat
import subprocess
import sys
import tempfile
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(root, "scripts"))
import make_package  # noqa: E402

LZMA_CACHED = os.path.join(root, "scripts", "lzma_cached.py")
DATA = b"".join(b"mot%d\r\n" % (i * 7919 % 10007) for i in range(20000))
SETTINGS = ["8", "0", "0", "65536", "0"]


def check(what, ok, detail=""):
    print("%s: %s%s" % ("ok" if ok else "FAILED", what, "" if ok else " -> " + detail))
    return 0 if ok else 1


def encode(tool, work, data, marker):
    source, packed = os.path.join(work, "in"), os.path.join(work, "in.lzma")
    with open(source, "wb") as f:
        f.write(data)
    subprocess.run([tool, "encode", "8", "0", "0", "65536", str(marker), source, packed], check=True)
    with open(packed, "rb") as f:
        return f.read()


def main(tool):
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for marker in (0, 1):
            stream = encode(tool, work, DATA, marker)
            archive = make_package.build_package([("French.dic", DATA, "lzma", stream)], lzma_tool=tool)
            with zipfile.ZipFile(io.BytesIO(archive)) as z:
                info = z.getinfo("French.dic")
            start = info.header_offset + 30 + len(b"French.dic") + make_package.DEFAULT_LOCAL_EXTRA
            failures += check("end marker %d: method 14, version needed 6.3, flag bit 1 %s" % (marker, marker),
                              info.compress_type == 14 and info.extract_version == 63 and
                              info.flag_bits == 2 * marker and archive[start:start + len(stream)] == stream,
                              "method %d, flags %d" % (info.compress_type, info.flag_bits))
        stream = encode(tool, work, DATA, 0)
        refused = [
            ("data that decode to other bytes", ("French.dic", DATA[:-1] + b"x", "lzma", stream), "other bytes"),
            ("data that do not decode", ("French.dic", DATA, "lzma", stream[:len(stream) // 2]), "do not decode"),
            ("an LZMA entry without data", ("French.dic", DATA, "lzma"), "needs its data"),
        ]
        for what, entry, words in refused:
            try:
                make_package.build_package([entry], lzma_tool=tool)
                failures += check("refused: " + what, False, "accepted")
            except make_package.PackageError as error:
                failures += check("refused: " + what, words in str(error), str(error))

        # The cache: a first run fills it, a second encodes nothing (the tool
        # given then refuses to encode), a damaged entry is made anew.
        cache, data_path, out = os.path.join(work, "cache"), os.path.join(work, "French.dic"), os.path.join(work, "o")
        with open(data_path, "wb") as f:
            f.write(DATA)
        decode_only = os.path.join(work, "decode_only")
        with open(decode_only, "w") as f:
            f.write('#!/bin/sh\n[ "$1" = decode ] || exit 3\nexec "%s" "$@"\n' % tool)
        os.chmod(decode_only, stat.S_IRWXU)

        def run(with_tool):
            command = [sys.executable, LZMA_CACHED, "--cache", cache, "--tool", with_tool, "--settings"] + SETTINGS
            return subprocess.run(command + [data_path, out], capture_output=True, text=True)

        def output_decodes():
            decoded = os.path.join(work, "decoded")
            result = subprocess.run([tool, "decode", str(len(DATA)), out, decoded], capture_output=True)
            return result.returncode == 0 and open(decoded, "rb").read() == DATA

        result = run(tool)
        failures += check("the first run's data decode to the file", result.returncode == 0 and output_decodes(),
                          result.stderr)
        entries = os.listdir(cache) if os.path.isdir(cache) else []
        failures += check("one cache entry after the first run", len(entries) == 1, repr(entries))
        os.remove(out)
        result = run(decode_only)
        failures += check("the second run takes the cached data without encoding",
                          result.returncode == 0 and output_decodes(), result.stderr)
        if len(entries) == 1:
            with open(os.path.join(cache, entries[0]), "r+b") as f:
                f.seek(20)
                f.write(b"\xFF\xFF")
            result = run(decode_only)
            failures += check("a damaged cache entry is not handed out", result.returncode != 0, result.stderr)
            result = run(tool)
            failures += check("a damaged cache entry is made anew", result.returncode == 0 and output_decodes(),
                              result.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
