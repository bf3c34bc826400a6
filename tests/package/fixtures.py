#!/usr/bin/env python3
"""Writes the payload files of the package tests into a directory.

The contents are fixed (a seeded generator), so every build packs the same
bytes: a licence text, an empty file, a short text and a file of 200,000
bytes that spans several 32768-byte output chunks when inflated and is only
partly compressible.
"""

import os
import random
import sys

WORDS = ("dictionnaire", "licence", "mot", "orthographe", "accent", "grave", "aigu", "cédille", "tréma",
         "conjugaison", "verbe", "nom", "adjectif", "pluriel", "féminin")


def text_of(rng, size):
    out = bytearray()
    while len(out) < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12)))
        out += line.encode("cp1252") + b"\r\n"
        # Some noise, so that the deflate stream has literals as well as matches.
        out += bytes(rng.randrange(256) for _ in range(rng.randint(0, 40)))
    return bytes(out[:size])


def main(directory):
    rng = random.Random(20100824)
    os.makedirs(directory, exist_ok=True)
    files = {
        "licence.txt": "Licence d'utilisation du dictionnaire.\r\nVous pouvez l'utiliser librement.\r\n".encode("cp1252"),
        "empty.txt": b"",
        "sample.txt": text_of(rng, 1500),
        "big.bin": text_of(rng, 200000),
    }
    for name, data in files.items():
        path = os.path.join(directory, name)
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
