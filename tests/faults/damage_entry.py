#!/usr/bin/env python3
"""Writes a copy of a package whose deflated entry has damaged data.

    python3 damage_entry.py IN.zip NAME OUT.zip

A few bytes in the middle of the entry's deflate data are inverted. The
place is chosen so that raw inflation of the damaged data stops with a data
error (zlib's Z_DATA_ERROR, -3) before it has produced the declared size:
not every flip does that (some only change the output), so places from the
middle on are tried in turn. Everything else in the archive stays as it was,
the CRC-32 included.
"""

import struct
import sys
import zipfile
import zlib

FLIPPED_BYTES = 4
FEED = 4096
STEP = 97  # between two places tried
TRIAL_INPUT = 1 << 16  # how far past a place its error is looked for
# What the installer's 32 KiB output chunks may produce past the last
# measured point before the error shows: the error must come well before the
# declared size, or the extraction would stop early and report success.
MARGIN = 1 << 17


def first_damage(data, declared):
    """The first place from the middle on where inverted bytes stop raw
    inflation with a data error well before the declared size, or None.

    One stream runs ahead over the undamaged data; each candidate continues
    a copy of it with the damaged bytes, so the data before the place is
    inflated only once."""
    ahead = zlib.decompressobj(-15)
    produced = len(ahead.decompress(data[:len(data) // 2]))
    place = len(data) // 2
    while place + FLIPPED_BYTES < len(data):
        trial = ahead.copy()
        damaged = bytes(b ^ 0xFF for b in data[place:place + FLIPPED_BYTES])
        rest = damaged + data[place + FLIPPED_BYTES:place + TRIAL_INPUT]
        seen = produced
        for start in range(0, len(rest), FEED):
            try:
                seen += len(trial.decompress(rest[start:start + FEED]))
            except zlib.error as error:
                if "Error -3" in str(error) and seen + MARGIN < declared:
                    return place
                break
            if trial.eof:
                break
        produced += len(ahead.decompress(data[place:place + STEP]))
        place += STEP
    return None


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: damage_entry.py IN.zip NAME OUT.zip")
    source, name, target = sys.argv[1:]
    archive = bytearray(open(source, "rb").read())
    with zipfile.ZipFile(source) as z:
        info = z.getinfo(name)
    if info.compress_type != zipfile.ZIP_DEFLATED:
        sys.exit("damage_entry: %s is not deflated" % name)
    offset = info.header_offset
    signature, = struct.unpack_from("<I", archive, offset)
    if signature != 0x04034B50:
        sys.exit("damage_entry: no local header for %s" % name)
    name_length, extra_length = struct.unpack_from("<HH", archive, offset + 26)
    data_start = offset + 30 + name_length + extra_length
    size = info.compress_size
    data = bytes(archive[data_start:data_start + size])
    place = first_damage(data, info.file_size)
    if place is not None:
        for i in range(data_start + place, data_start + place + FLIPPED_BYTES):
            archive[i] ^= 0xFF
        open(target, "wb").write(archive)
        print("damage_entry: %s: %d bytes inverted at %d of %d" % (name, FLIPPED_BYTES, place, size))
        return
    sys.exit("damage_entry: no place in %s gives a data error" % name)


if __name__ == "__main__":
    main()
