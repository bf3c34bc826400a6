#!/usr/bin/env python3
"""Fails unless every named entry of a package has the given method and reads
back (inflated where it is deflated, its CRC-32 checked) as the given file.

    python3 tests/build/check_entries.py PACKAGE NAME=PATH:stored|deflated ...
"""
import sys
import zipfile

METHODS = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED}


def main(argv):
    package, wanted = argv[0], argv[1:]
    bad = 0
    with zipfile.ZipFile(package) as archive:
        for text in wanted:
            name, _, rest = text.partition("=")
            path, _, method = rest.rpartition(":")
            info = archive.getinfo(name)
            with open(path, "rb") as f:
                intact = archive.read(name) == f.read()
            ok = info.compress_type == METHODS[method] and intact
            print("%s: %s, method %d, %d of %d bytes%s" % ("ok" if ok else "FAILED", name, info.compress_type,
                                                         info.compress_size, info.file_size,
                                                         "" if intact else ", other bytes than " + path))
            bad += not ok
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
