#!/usr/bin/env python3
"""Fails unless every named entry of a package has the given method and reads
back (inflated where it is deflated, its CRC-32 checked) as the given file.
LZMA entries are decoded by lzma_pack, which is then the first argument.

    python3 tests/build/check_entries.py [--lzma-tool LZMA_PACK] PACKAGE NAME=PATH:stored|deflated|lzma ...
"""
import os
import subprocess
import sys
import tempfile
import zipfile
import zlib

METHODS = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED, "lzma": 14}


def read_entry(archive, info, tool):
    """The entry's bytes; an LZMA entry decoded by lzma_pack, its CRC-32
    checked here (Python's zipfile refuses lc above 4)."""
    if info.compress_type != 14:
        return archive.read(info.filename)
    with open(archive.filename, "rb") as f:
        f.seek(info.header_offset + 26)
        name_length, extra_length = int.from_bytes(f.read(2), "little"), int.from_bytes(f.read(2), "little")
        f.seek(info.header_offset + 30 + name_length + extra_length)
        packed = f.read(info.compress_size)
    with tempfile.TemporaryDirectory() as scratch:
        packed_path, decoded_path = os.path.join(scratch, "in"), os.path.join(scratch, "out")
        with open(packed_path, "wb") as f:
            f.write(packed)
        subprocess.run([tool, "decode", str(info.file_size), packed_path, decoded_path], check=True,
                       stdout=subprocess.DEVNULL)
        with open(decoded_path, "rb") as f:
            data = f.read()
    return data if zlib.crc32(data) == info.CRC else None


def main(argv):
    tool = None
    if argv[:1] == ["--lzma-tool"]:
        tool, argv = argv[1], argv[2:]
    package, wanted = argv[0], argv[1:]
    bad = 0
    with zipfile.ZipFile(package) as archive:
        for text in wanted:
            name, _, rest = text.partition("=")
            path, _, method = rest.rpartition(":")
            info = archive.getinfo(name)
            with open(path, "rb") as f:
                intact = read_entry(archive, info, tool) == f.read()
            ok = info.compress_type == METHODS[method] and intact
            print("%s: %s, method %d, %d of %d bytes%s" % ("ok" if ok else "FAILED", name, info.compress_type,
                                                         info.compress_size, info.file_size,
                                                         "" if intact else ", other bytes than " + path))
            bad += not ok
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
