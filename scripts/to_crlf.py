#!/usr/bin/env python3
"""Copies a text file with every line break made CR LF.

    python3 scripts/to_crlf.py IN OUT
"""

import sys


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: to_crlf.py IN OUT\n")
        return 2
    with open(sys.argv[1], "rb") as source:
        data = source.read()
    with open(sys.argv[2], "wb") as out:
        out.write(data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
