#!/usr/bin/env python3
"""Refuses a package that the installer could not install from.

    python3 scripts/check_package.py PACKAGE --extracted NAME ... --shown NAME ...
        [--remove-on-failure]

Every --extracted entry must be in the central directory, non-empty; every
--shown entry (its bytes are shown as they are stored) must be there too and
stored uncompressed. Names are compared as the installer compares them:
ASCII letters without regard to case, "/" and "\\" alike. Exits 1 and names
what is wrong when the package does not pass, so that the build stops; with
--remove-on-failure the refused package is deleted, so that the next build
makes it again instead of taking it as up to date.
"""

import argparse
import os
import sys
import zipfile


def folded(name):
    return name.upper().replace("/", "\\")


def problems(path, extracted, shown):
    try:
        with zipfile.ZipFile(path) as archive:
            entries = {folded(info.filename): info for info in archive.infolist()}
    except (OSError, zipfile.BadZipFile) as error:
        return ["%s is not a readable package: %s" % (path, error)]
    found = []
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
    parser.add_argument("--remove-on-failure", action="store_true")
    args = parser.parse_args(argv)
    found = problems(args.package, args.extracted, args.shown)
    for problem in found:
        print("%s: %s" % (args.package, problem), file=sys.stderr)
    if found and args.remove_on_failure and os.path.exists(args.package):
        os.remove(args.package)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
