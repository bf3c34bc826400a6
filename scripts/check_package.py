#!/usr/bin/env python3
"""Refuses a package that the installer could not install from.

    python3 scripts/check_package.py PACKAGE --extracted NAME ... --shown NAME ...
        [--lzma-tool LZMA_PACK] [--remove-on-failure]

Every --extracted entry must be in the central directory, non-empty; every
--shown entry (its bytes are shown as they are stored) must be there too and
stored uncompressed. Every LZMA entry (method 14) must have the same method
and flags in its local and central headers, its data must begin with the
encoder's version and properties of 5 bytes that a decoder takes (lc at most
8, lp and pb at most 4), and lzma_pack (--lzma-tool, needed for such an
entry) must decode it to the entry's size and CRC-32, with general-purpose
flag bit 1 set exactly when the stream closes with an end marker. Names are compared as the installer compares them:
ASCII letters without regard to case, "/" and "\\" alike. Exits 1 and names
what is wrong when the package does not pass, so that the build stops; with
--remove-on-failure the refused package is deleted, so that the next build
makes it again instead of taking it as up to date.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

LZMA_METHOD = 14
LZMA_END_MARKER_FLAG = 0x0002
LOCAL_HEADER = struct.Struct("<IHHHHHIIIHH")
LZMA_HEADER_SIZE = 4 + 5


def folded(name):
    return name.upper().replace("/", "\\")


def lzma_problems(package, info, tool):
    """What is wrong with one method-14 entry, read from the package's bytes."""
    name = info.filename
    at = info.header_offset
    if at + LOCAL_HEADER.size > len(package):
        return ["the entry %s has no local header" % name]
    fields = LOCAL_HEADER.unpack_from(package, at)
    flags, method, crc, packed_size, size, name_length, extra_length = fields[2], fields[3], *fields[6:]
    if method != LZMA_METHOD or flags != info.flag_bits:
        return ["the LZMA entry %s has another method or other flags in its local header" % name]
    start = at + LOCAL_HEADER.size + name_length + extra_length
    data = package[start:start + packed_size]
    if len(data) != packed_size or packed_size < LZMA_HEADER_SIZE:
        return ["the LZMA entry %s is shorter than its header" % name]
    props_size = data[2] | data[3] << 8
    if props_size != 5:
        return ["the LZMA entry %s has properties of %d bytes, not 5" % (name, props_size)]
    lc_lp_pb = data[4]
    if lc_lp_pb >= 9 * 5 * 5:
        return ["the LZMA entry %s has properties that no decoder takes (%d)" % (name, lc_lp_pb)]
    if tool is None:
        return ["the LZMA entry %s needs --lzma-tool to be checked" % name]
    with tempfile.TemporaryDirectory() as scratch:
        packed_path = os.path.join(scratch, "entry.lzma")
        decoded_path = os.path.join(scratch, "entry")
        with open(packed_path, "wb") as f:
            f.write(data)
        result = subprocess.run([tool, "decode", str(size), packed_path, decoded_path], capture_output=True, text=True)
        if result.returncode != 0:
            return ["the LZMA entry %s does not decode: %s" % (name, result.stderr.strip())]
        with open(decoded_path, "rb") as f:
            decoded = f.read()
    found = []
    if zlib.crc32(decoded) != crc:
        found.append("the LZMA entry %s decodes to bytes of another CRC-32" % name)
    marker = result.stdout.strip() == "end-marker"
    if marker != bool(flags & LZMA_END_MARKER_FLAG):
        found.append("the LZMA entry %s %s end marker, but flag bit 1 says otherwise" %
                     (name, "closes with an" if marker else "has no"))
    return found


def problems(path, extracted, shown, lzma_tool=None):
    try:
        with zipfile.ZipFile(path) as archive:
            entries = {folded(info.filename): info for info in archive.infolist()}
        with open(path, "rb") as f:
            package = f.read()
    except (OSError, zipfile.BadZipFile) as error:
        return ["%s is not a readable package: %s" % (path, error)]
    found = []
    for info in entries.values():
        if info.compress_type == LZMA_METHOD:
            found += lzma_problems(package, info, lzma_tool)
    for name in extracted + shown:
        if folded(name) not in entries:
            found.append("the package lacks the entry %s" % name)
    for name in extracted:
        info = entries.get(folded(name))
        if info is not None and info.file_size == 0:
            found.append("the entry %s is empty" % name)
    for name in shown:
        info = entries.get(folded(name))
        if info is not None and info.compress_type != zipfile.ZIP_STORED:
            found.append("the entry %s is shown as stored bytes but is compressed" % name)
    return found


def main(argv):
    parser = argparse.ArgumentParser(description="Check the installer's package.")
    parser.add_argument("package")
    parser.add_argument("--extracted", nargs="*", default=[], metavar="NAME")
    parser.add_argument("--shown", nargs="*", default=[], metavar="NAME")
    parser.add_argument("--lzma-tool", help="lzma_pack, which decodes the LZMA entries")
    parser.add_argument("--remove-on-failure", action="store_true")
    args = parser.parse_args(argv)
    found = problems(args.package, args.extracted, args.shown, args.lzma_tool)
    for problem in found:
        print("%s: %s" % (args.package, problem), file=sys.stderr)
    if found and args.remove_on_failure and os.path.exists(args.package):
        os.remove(args.package)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
