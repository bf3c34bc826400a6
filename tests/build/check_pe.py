#!/usr/bin/env python3
"""Fails unless every given PE executable is self-contained and hardened: it
imports only KnownDLLs (DLLs that every Windows has and maps from its own
directory only), it is DEP (NX compatible) and ASLR (dynamic base) with its
relocations kept, the stack protector is linked in, and its file header
carries no time stamp (so that builds are reproducible)."""
import struct
import sys

DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
RELOCS_STRIPPED = 0x0001

# The KnownDLLs that Windows 7 to 11 all list (HKLM\System\CurrentControl
# Set\Control\Session Manager\KnownDLLs). The system maps these from its own
# directory only, so an executable that imports nothing else cannot be made
# to load a DLL planted beside it before its first instruction runs, when no
# search order set at run time can help yet. Anything else (comctl32.dll,
# version.dll, a DLL of our own) would be searched for in the executable's
# folder first, and Wine would hide a missing one by bringing its own.
KNOWN_DLLS = {"advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll", "imagehlp.dll",
              "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll",
              "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shell32.dll",
              "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll"}


def rva_to_offset(data, sections, rva):
    for virtual_address, virtual_size, raw_offset, raw_size in sections:
        if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
            return raw_offset + rva - virtual_address
    return None


def imported_dlls(data, opt, coff):
    count = struct.unpack_from("<H", data, coff + 2)[0]
    optional_size = struct.unpack_from("<H", data, coff + 16)[0]
    table = opt + optional_size
    sections = []
    for i in range(count):
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        sections.append((virtual_address, virtual_size, raw_offset, raw_size))
    import_rva = struct.unpack_from("<I", data, opt + 96 + 1 * 8)[0]
    names = []
    offset = rva_to_offset(data, sections, import_rva) if import_rva else None
    while offset is not None:
        name_rva = struct.unpack_from("<I", data, offset + 12)[0]
        if name_rva == 0:
            break
        name_offset = rva_to_offset(data, sections, name_rva)
        names.append(data[name_offset:data.index(b"\0", name_offset)].decode("ascii"))
        offset += 20
    return names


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
    for dll in imported_dlls(data, opt, coff):
        if dll.lower() not in KNOWN_DLLS:
            found.append("imports %s, which is not a KnownDLL" % dll)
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
            print("%s: KnownDLLs only, DEP, ASLR, relocations, stack protector, no time stamp" % path)
        failed = failed or bool(issues)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
