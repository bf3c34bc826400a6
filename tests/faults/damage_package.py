#!/usr/bin/env python3
"""Writes a small installer package, sound or with one kind of structural
damage.

    python3 damage_package.py KIND OUT.zip

The package holds licence.txt (stored), French.dic and Uninstall.exe (both
stored, small made-up contents), built by scripts/make_package.py. KIND is
one of:

    none             no damage: a package small enough for a tiny drive
    no-entry         French.dic is left out
    local-signature  Uninstall.exe's local header lacks its signature
    licence-deflated licence.txt is deflated
    encrypted        French.dic is flagged encrypted (bit 0, both headers)
    data-descriptor  Uninstall.exe is flagged as having a data descriptor
                     (bit 3, both headers)
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import make_package  # noqa: E402

LICENCE = b"Licence of the dictionary.\r\nUse it freely.\r\n"
DICTIONARY = b"".join(b"mot%d\r\n" % i for i in range(500))
UNINSTALLER = b"MZ" + bytes(range(256)) * 4

LOCAL_SIGNATURE = 0x04034B50
CENTRAL_SIGNATURE = 0x02014B50
END_SIGNATURE = 0x06054B50


def headers_of(archive, name):
    """Offsets of the entry's local and central headers."""
    end = archive.rindex(struct.pack("<I", END_SIGNATURE))
    at, = struct.unpack_from("<I", archive, end + 16)
    while struct.unpack_from("<I", archive, at)[0] == CENTRAL_SIGNATURE:
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", archive, at + 28)
        local, = struct.unpack_from("<I", archive, at + 42)
        if archive[at + 46:at + 46 + name_length] == name.encode("cp1252"):
            return local, at
        at += 46 + name_length + extra_length + comment_length
    sys.exit("damage_package: no entry %s" % name)


def set_flag(archive, name, bit):
    local, central = headers_of(archive, name)
    for flags_at in (local + 6, central + 8):
        flags, = struct.unpack_from("<H", archive, flags_at)
        struct.pack_into("<H", archive, flags_at, flags | bit)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: damage_package.py KIND OUT.zip")
    kind, target = sys.argv[1:]
    entries = [("licence.txt", LICENCE, "deflated" if kind == "licence-deflated" else "stored"),
               ("French.dic", DICTIONARY, "stored"),
               ("Uninstall.exe", UNINSTALLER, "stored")]
    if kind == "no-entry":
        entries = [e for e in entries if e[0] != "French.dic"]
    archive = bytearray(make_package.build_package(entries))
    if kind == "local-signature":
        local, _ = headers_of(archive, "Uninstall.exe")
        archive[local] ^= 0xFF
    elif kind == "encrypted":
        set_flag(archive, "French.dic", 0x0001)
    elif kind == "data-descriptor":
        set_flag(archive, "Uninstall.exe", 0x0008)
    elif kind not in ("none", "no-entry", "licence-deflated"):
        sys.exit("damage_package: unknown kind %s" % kind)
    with open(target, "wb") as f:
        f.write(archive)


if __name__ == "__main__":
    main()
