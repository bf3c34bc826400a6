#!/usr/bin/env python3
"""The executables' check refuses an import that is not a KnownDLL: given an
executable built like the product's, hardened in every other way, that
imports comctl32.dll, it reports that import and nothing else, and fails."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import check_pe  # noqa: E402


def main():
    fixture = sys.argv[1]
    found = [problem.lower() for problem in check_pe.problems(fixture)]
    expected = ["imports comctl32.dll, which is not a knowndll"]
    run = subprocess.run([sys.executable, os.path.join(here, "check_pe.py"), fixture], capture_output=True, text=True)
    print(run.stdout, end="")
    if found != expected:
        print("expected %r, found %r" % (expected, found))
        return 1
    if run.returncode == 0:
        print("check_pe.py passed an executable that imports COMCTL32.dll")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
