#!/usr/bin/env python3
"""Writes IN's lines in reverse order to OUT, one more line at the end: a
second dictionary of about the same size that differs from the first."""
import sys

with open(sys.argv[1], "rb") as source:
    lines = source.read().splitlines(keepends=True)
with open(sys.argv[2], "wb") as target:
    target.write(b"".join(reversed(lines)) + b"crash\n")
