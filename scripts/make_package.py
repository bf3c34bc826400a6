#!/usr/bin/env python3
"""Builds the installer's package: a ZIP archive written record by record.

Every field is set here, so the output depends only on the arguments: the
same entries give the same bytes on every run. Entries are stored unless
asked to be deflated (raw deflate, no zlib wrapper): by zlib at level 9, or
taken from a file that already holds the entry's raw deflate stream (made by
a stronger compressor such as zopfli), which must inflate to exactly the
entry's bytes. An LZMA entry (method 14) is always taken from a file of
lzma_pack's making (scripts/lzma_pack.c: the encoder's version, the
properties, the stream), which lzma_pack (--lzma-tool) must decode to exactly
the entry's bytes; general-purpose flag bit 1 is set when that stream closes
with an end marker, and only then. Every entry gets the
same MS-DOS time, its CRC-32, no data descriptor and no ZIP64 record. The
extra fields are padding blocks (a header id and a length, then zero bytes),
by default 128 bytes in each local header and 17 in each central one.

    python3 scripts/make_package.py -o OUT [--local-extra N] [--central-extra N]
        [--comment TEXT] [--time YYYY-MM-DDTHH:MM:SS] [--lzma-tool LZMA_PACK]
        NAME=PATH[:stored|:deflated|:deflated:STREAM|:lzma:STREAM] ...

As a module: build_package(entries, ...) returns the archive's bytes, where
entries is a list of (name, data, method) with method "stored" or "deflated",
or (name, data, "deflated", stream) with the entry's raw deflate stream, or
(name, data, "lzma", entry_data) with lzma_tool given.
"""

import argparse
import datetime
import os
import struct
import subprocess
import sys
import tempfile
import zlib

DEFAULT_LOCAL_EXTRA = 128
DEFAULT_CENTRAL_EXTRA = 17
DEFAULT_TIME = datetime.datetime(2010, 8, 24, 14, 13, 44)

# Header id of the padding blocks in the extra fields; not assigned to any
# real extension, so readers skip the blocks.
PADDING_HEADER_ID = 0x7061
MAX_BLOCK_DATA = 0xFFFF

METHODS = {"stored": 0, "deflated": 8, "lzma": 14}
VERSION_MADE_BY = 20  # MS-DOS host, format version 2.0
VERSION_NEEDED = {0: 10, 8: 20, 14: 63}
LZMA_END_MARKER_FLAG = 0x0002
ARCHIVE_ATTRIBUTE = 0x20

LOCAL_SIGNATURE = 0x04034B50
CENTRAL_SIGNATURE = 0x02014B50
END_SIGNATURE = 0x06054B50


class PackageError(Exception):
    pass


def dos_date_time(when):
    """MS-DOS date and time fields; seconds are kept in steps of two."""
    if not 1980 <= when.year <= 2107:
        raise PackageError("time %s lies outside the MS-DOS range 1980-2107" % when.isoformat())
    date = ((when.year - 1980) << 9) | (when.month << 5) | when.day
    time = (when.hour << 11) | (when.minute << 5) | (when.second // 2)
    return date, time


def padding_extra(length):
    """Well-formed extra field of exactly length bytes: padding blocks."""
    if length == 0:
        return b""
    if length < 4:
        raise PackageError("an extra field of %d bytes cannot hold a block header (0 or at least 4)" % length)
    out = b""
    while length > 0:
        data = min(length - 4, MAX_BLOCK_DATA)
        # Never leave 1 to 3 bytes over for a last block.
        if 0 < length - 4 - data < 4:
            data -= 4
        out += struct.pack("<HH", PADDING_HEADER_ID, data) + bytes(data)
        length -= 4 + data
    return out


def encode_name(name):
    if isinstance(name, bytes):
        return name
    return name.encode("cp1252")


def compress(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15, 9, zlib.Z_DEFAULT_STRATEGY)
    return compressor.compress(data) + compressor.flush()


def checked_stream(name, data, stream):
    """The given raw deflate stream, once it is known to inflate to exactly
    data and to end where the stream's bytes end."""
    inflater = zlib.decompressobj(-15)
    try:
        produced = inflater.decompress(stream) + inflater.flush()
    except zlib.error as error:
        raise PackageError("the deflate stream given for %r is not valid: %s" % (name, error))
    if not inflater.eof:
        raise PackageError("the deflate stream given for %r ends before its last block" % name)
    if inflater.unused_data:
        raise PackageError("the deflate stream given for %r has %d bytes after its end" %
                           (name, len(inflater.unused_data)))
    if produced != data:
        raise PackageError("the deflate stream given for %r inflates to other bytes than the entry's" % name)
    return stream


def lzma_end_marker(tool, name, data, packed):
    """Whether the method-14 entry data close with an end marker, once
    lzma_pack has decoded them to exactly data."""
    if tool is None:
        raise PackageError("the LZMA entry %r needs --lzma-tool to be checked" % name)
    with tempfile.TemporaryDirectory() as scratch:
        packed_path = os.path.join(scratch, "entry.lzma")
        decoded_path = os.path.join(scratch, "entry")
        with open(packed_path, "wb") as f:
            f.write(packed)
        result = subprocess.run([tool, "decode", str(len(data)), packed_path, decoded_path], capture_output=True,
                                text=True)
        if result.returncode != 0:
            raise PackageError("the LZMA data given for %r do not decode: %s" % (name, result.stderr.strip()))
        with open(decoded_path, "rb") as f:
            if f.read() != data:
                raise PackageError("the LZMA data given for %r decode to other bytes than the entry's" % name)
    return result.stdout.strip() == "end-marker"


def build_package(entries, local_extra=DEFAULT_LOCAL_EXTRA, central_extra=DEFAULT_CENTRAL_EXTRA, comment=b"",
                  time=DEFAULT_TIME, lzma_tool=None):
    """Returns the archive's bytes for entries of (name, data, method)."""
    if isinstance(comment, str):
        comment = comment.encode("cp1252")
    if len(comment) > 0xFFFF:
        raise PackageError("archive comment longer than 65535 bytes")
    if len(entries) > 0xFFFF:
        raise PackageError("more than 65535 entries")
    local_field = padding_extra(local_extra)
    central_field = padding_extra(central_extra)
    if len(local_field) > 0xFFFF or len(central_field) > 0xFFFF:
        raise PackageError("extra field longer than 65535 bytes")
    date, dos_time = dos_date_time(time)

    body = bytearray()
    central = bytearray()
    for name, data, method_name, *stream in entries:
        if method_name not in METHODS:
            raise PackageError("unknown method %r (stored or deflated)" % method_name)
        method = METHODS[method_name]
        raw_name = encode_name(name)
        if not raw_name or len(raw_name) > 0xFFFF:
            raise PackageError("entry name must have 1 to 65535 bytes: %r" % name)
        data = bytes(data)
        flags = 0
        if stream and method == 0:
            raise PackageError("a deflate stream was given for the stored entry %r" % name)
        if method == 14:
            if not stream:
                raise PackageError("the LZMA entry %r needs its data from lzma_pack" % name)
            packed = bytes(stream[0])
            if lzma_end_marker(lzma_tool, name, data, packed):
                flags |= LZMA_END_MARKER_FLAG
        elif stream:
            packed = checked_stream(name, data, bytes(stream[0]))
        else:
            packed = compress(data) if method == 8 else data
        if len(data) > 0xFFFFFFFF or len(packed) > 0xFFFFFFFF:
            raise PackageError("entry %r needs ZIP64" % name)
        crc = zlib.crc32(data) & 0xFFFFFFFF
        offset = len(body)
        if offset > 0xFFFFFFFF:
            raise PackageError("archive needs ZIP64")
        body += struct.pack("<IHHHHHIIIHH", LOCAL_SIGNATURE, VERSION_NEEDED[method], flags, method, dos_time, date, crc,
                            len(packed), len(data), len(raw_name), len(local_field))
        body += raw_name + local_field + packed
        central += struct.pack("<IHHHHHHIIIHHHHHII", CENTRAL_SIGNATURE, VERSION_MADE_BY, VERSION_NEEDED[method],
                               flags, method, dos_time, date, crc, len(packed), len(data), len(raw_name),
                               len(central_field), 0, 0, 0, ARCHIVE_ATTRIBUTE, offset)
        central += raw_name + central_field

    central_offset = len(body)
    if central_offset + len(central) > 0xFFFFFFFF:
        raise PackageError("archive needs ZIP64")
    end = struct.pack("<IHHHHIIH", END_SIGNATURE, 0, 0, len(entries), len(entries), len(central), central_offset,
                      len(comment))
    return bytes(body + central + end + comment)


def parse_entry(text):
    """NAME=PATH[:stored|:deflated|:deflated:STREAM|:lzma:STREAM] to (name,
    path, method, stream path or None)."""
    name, sep, path = text.partition("=")
    if not sep or not name or not path:
        raise PackageError("entry %r is not NAME=PATH[:stored|:deflated|:deflated:STREAM|:lzma:STREAM]" % text)
    for method in ("deflated", "lzma"):
        before, sep, stream = path.partition(":%s:" % method)
        if sep:
            if not before or not stream:
                raise PackageError("entry %r is not NAME=PATH:%s:STREAM" % (text, method))
            return name, before, method, stream
    method = "stored"
    for candidate in METHODS:
        if path.endswith(":" + candidate):
            path = path[: -len(candidate) - 1]
            method = candidate
            break
    return name, path, method, None


def parse_time(text):
    try:
        return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S")
    except ValueError:
        raise PackageError("time %r is not YYYY-MM-DDTHH:MM:SS" % text)


def main(argv):
    parser = argparse.ArgumentParser(description="Build the installer's ZIP package.")
    parser.add_argument("-o", dest="output", required=True, help="archive to write")
    parser.add_argument("--local-extra", type=int, default=DEFAULT_LOCAL_EXTRA,
                        help="bytes of extra field in each local header (default %(default)s)")
    parser.add_argument("--central-extra", type=int, default=DEFAULT_CENTRAL_EXTRA,
                        help="bytes of extra field in each central header (default %(default)s)")
    parser.add_argument("--comment", default="", help="archive comment after the end record")
    parser.add_argument("--time", default=DEFAULT_TIME.strftime("%Y-%m-%dT%H:%M:%S"),
                        help="MS-DOS time of every entry (default %(default)s)")
    parser.add_argument("--lzma-tool", help="lzma_pack, which checks the LZMA entries' data")
    parser.add_argument("entries", nargs="+", metavar="NAME=PATH[:stored|:deflated|:deflated:STREAM|:lzma:STREAM]")
    args = parser.parse_args(argv)
    try:
        when = parse_time(args.time)
        entries = []
        for text in args.entries:
            name, path, method, stream_path = parse_entry(text)
            with open(path, "rb") as f:
                entry = (name, f.read(), method)
            if stream_path:
                with open(stream_path, "rb") as f:
                    entry += (f.read(),)
            entries.append(entry)
        archive = build_package(entries, args.local_extra, args.central_extra, args.comment, when, args.lzma_tool)
    except (PackageError, OSError) as e:
        print("make_package: %s" % e, file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(archive)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
