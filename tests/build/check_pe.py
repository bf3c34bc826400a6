#!/usr/bin/env python3
"""Fails unless every given PE executable is hardened: DEP (NX compatible),
ASLR (dynamic base) with its relocations kept, the stack protector linked in,
and no time stamp in the file header (so that builds are reproducible)."""
import struct
import sys

DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
RELOCS_STRIPPED = 0x0001


def problems(path):
    data = open(path, "rb").read()
    found = []
    if data[:2] != b"MZ":
        return ["not an MZ executable"]
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return ["no PE signature"]
    coff = pe + 4
    _, _, stamp, _, _, optional_size, characteristics = struct.unpack_from("<HHIIIHH", data, coff)
    opt = coff + 20
    magic = struct.unpack_from("<H", data, opt)[0]
    if magic != 0x10B:
        found.append("not a 32-bit (PE32) image: magic %#x" % magic)
    dll_characteristics = struct.unpack_from("<H", data, opt + 70)[0]
    if not dll_characteristics & DYNAMIC_BASE:
        found.append("DllCharacteristics lacks DYNAMIC_BASE (ASLR)")
    if not dll_characteristics & NX_COMPAT:
        found.append("DllCharacteristics lacks NX_COMPAT (DEP)")
    if characteristics & RELOCS_STRIPPED:
        found.append("relocations stripped")
    directories = opt + 96
    reloc_rva, reloc_size = struct.unpack_from("<II", data, directories + 5 * 8)
    if reloc_rva == 0 or reloc_size == 0:
        found.append("no base relocation directory")
    if stamp != 0:
        found.append("time stamp %#x in the file header" % stamp)
    if b"stack smashing detected" not in data:
        found.append("stack protector not linked in")
    return found


def main():
    failed = False
    for path in sys.argv[1:]:
        issues = problems(path)
        for issue in issues:
            print("%s: %s" % (path, issue))
        if not issues:
            print("%s: DEP, ASLR, relocations, stack protector, no time stamp" % path)
        failed = failed or bool(issues)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
