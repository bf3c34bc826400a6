#!/usr/bin/env python3
"""The build's package check refuses every package that the installer could
not install from, and passes the ones it can; LZMA entries are checked with
lzma_pack, the first argument.

    python3 tests/build/check_package_test.py LZMA_PACK
"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(root, "scripts"))
import make_package  # noqa: E402

CHECK = [sys.executable, os.path.join(root, "scripts", "check_package.py")]
REQUIRED = ["--extracted", "French.dic", "Uninstall.exe", "--shown", "licence.txt"]

CASES = [
    # what, entries (name, data, method), passes, words of the refusal
    ("all three entries", [("licence.txt", b"terms\r\n", "stored"), ("French.dic", b"mot\n", "stored"),
                           ("Uninstall.exe", b"MZ", "stored")], True, None),
    ("names in another case, deflated dictionary",
     [("LICENCE.TXT", b"terms\r\n", "stored"), ("french.dic", b"mot\n" * 100, "deflated"),
      ("Uninstall.exe", b"MZ", "stored")], True, None),
    ("no dictionary", [("licence.txt", b"terms\r\n", "stored"), ("Uninstall.exe", b"MZ", "stored")],
     False, "lacks the entry French.dic"),
    ("no licence", [("French.dic", b"mot\n", "stored"), ("Uninstall.exe", b"MZ", "stored")],
     False, "lacks the entry licence.txt"),
    ("empty uninstaller", [("licence.txt", b"terms\r\n", "stored"), ("French.dic", b"mot\n", "stored"),
                           ("Uninstall.exe", b"", "stored")], False, "Uninstall.exe is empty"),
    ("compressed licence", [("licence.txt", b"terms\r\n" * 50, "deflated"), ("French.dic", b"mot\n", "stored"),
                            ("Uninstall.exe", b"MZ", "stored")], False, "licence.txt is shown as stored"),
]


def lzma_package(work, tool, marker):
    """A package whose French.dic is an LZMA entry of lzma_pack's making."""
    words = b"".join(b"mot%d\n" % i for i in range(3000))
    source, packed = os.path.join(work, "words"), os.path.join(work, "words.lzma")
    with open(source, "wb") as f:
        f.write(words)
    subprocess.run([tool, "encode", "8", "0", "0", "4096", str(marker), source, packed], check=True)
    with open(packed, "rb") as f:
        stream = f.read()
    entries = [("licence.txt", b"terms\r\n", "stored"), ("French.dic", words, "lzma", stream),
               ("Uninstall.exe", b"MZ", "stored")]
    return bytearray(make_package.build_package(entries, lzma_tool=tool))


def dictionary_places(package):
    """Offsets of French.dic's local header, central header and data."""
    with zipfile.ZipFile(io.BytesIO(bytes(package))) as archive:
        local = archive.getinfo("French.dic").header_offset
    name_length, extra_length = struct.unpack_from("<HH", package, local + 26)
    central = package.index(b"PK\x01\x02")
    while package[central + 46:central + 56] != b"French.dic":
        central = package.index(b"PK\x01\x02", central + 4)
    return local, central, local + 30 + name_length + extra_length


def flip_flag(package, local, central):
    package[local + 6] ^= 2
    package[central + 8] ^= 2


# what, end marker, change to the package's bytes (local, central, data offsets), passes, words of the refusal
LZMA_CASES = [
    ("LZMA dictionary without end marker", 0, None, True, None),
    ("LZMA dictionary with end marker", 1, None, True, None),
    ("end marker, flag bit 1 clear", 1, lambda p, l, c, d: flip_flag(p, l, c), False, "closes with an end marker"),
    ("no end marker, flag bit 1 set", 0, lambda p, l, c, d: flip_flag(p, l, c), False, "has no end marker"),
    ("flags differ between the headers", 0, lambda p, l, c, d: p.__setitem__(l + 6, 2), False, "other flags"),
    ("properties of 6 bytes", 0, lambda p, l, c, d: p.__setitem__(d + 2, 6), False, "properties of 6 bytes"),
    ("lc of 9", 0, lambda p, l, c, d: p.__setitem__(d + 4, 225), False, "no decoder takes"),
    ("damaged stream", 0, lambda p, l, c, d: p.__setitem__(d + 9, 0xFF), False, "does not decode"),
    ("another CRC-32", 0, lambda p, l, c, d: (p.__setitem__(l + 14, p[l + 14] ^ 1),
                                              p.__setitem__(c + 16, p[c + 16] ^ 1)), False, "another CRC-32"),
]


def lzma_cases(work, tool):
    failures = 0
    path = os.path.join(work, "lzma.zip")
    for what, marker, change, passes, words in LZMA_CASES:
        package = lzma_package(work, tool, marker)
        if change:
            change(package, *dictionary_places(package))
        with open(path, "wb") as out:
            out.write(package)
        run = subprocess.run(CHECK + [path] + REQUIRED + ["--lzma-tool", tool], capture_output=True, text=True)
        ok = (run.returncode == 0) == passes and (words is None or words in run.stderr)
        print("%s: %s%s" % ("ok" if ok else "FAILED", what, "" if ok else " -> %d %s" % (run.returncode,
                                                                                         run.stderr.strip())))
        failures += not ok
    with open(path, "wb") as out:
        out.write(lzma_package(work, tool, 0))
    run = subprocess.run(CHECK + [path] + REQUIRED, capture_output=True, text=True)
    ok = run.returncode == 1 and "needs --lzma-tool" in run.stderr
    print("%s: LZMA entry without lzma_pack" % ("ok" if ok else "FAILED"))
    return failures + (not ok)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for what, entries, passes, words in CASES:
            path = os.path.join(work, "package.zip")
            with open(path, "wb") as out:
                out.write(make_package.build_package(entries))
            run = subprocess.run(CHECK + [path] + REQUIRED, capture_output=True, text=True)
            ok = (run.returncode == 0) == passes and (words is None or words in run.stderr)
            print("%s: %s%s" % ("ok" if ok else "FAILED", what, "" if ok else " -> %d %s" % (run.returncode,
                                                                                             run.stderr.strip())))
            failures += not ok
        failures += lzma_cases(work, sys.argv[1])
        run = subprocess.run(CHECK + [os.path.join(work, "missing.zip")] + REQUIRED, capture_output=True, text=True)
        ok = run.returncode == 1 and "not a readable package" in run.stderr
        print("%s: no package at all" % ("ok" if ok else "FAILED"))
        failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
