#!/usr/bin/env python3
"""The build's package check refuses every package that the installer could
not install from, and passes the ones it can."""
import os
import subprocess
import sys
import tempfile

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
        run = subprocess.run(CHECK + [os.path.join(work, "missing.zip")] + REQUIRED, capture_output=True, text=True)
        ok = run.returncode == 1 and "not a readable package" in run.stderr
        print("%s: no package at all" % ("ok" if ok else "FAILED"))
        failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
