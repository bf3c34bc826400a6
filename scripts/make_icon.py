#!/usr/bin/env python3
"""Draws the installer's icon: a closed dictionary with a blue, white and red
band on its cover, in 32 x 32 and 16 x 16 pixels of the 16 standard colours,
and writes both images into one .ico file.

    python3 scripts/make_icon.py OUT.ico

Each image is a BITMAPINFOHEADER (height doubled for the two masks), a
16-entry palette, the 4-bit colour rows and the 1-bit transparency rows, both
bottom-up with rows padded to 4 bytes. The output depends on nothing else, so
every run gives the same bytes.
"""

import struct
import sys

# The 16 colours of the standard VGA palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, SILVER, GREY, RED, BLUE, WHITE = 0, 4, 7, 8, 9, 12, 15
TRANSPARENT = None

# Shapes per size, as inclusive rectangles (left, top, right, bottom):
# the pages block behind the cover, the cover, the spine (none at 16) and the
# band; "lines" ends with the step between the leaves' lines.
LAYOUTS = {
    32: {"pages": (8, 4, 28, 30), "cover": (4, 2, 24, 28), "spine": (4, 2, 6, 28),
         "band": (9, 8, 21, 16), "lines": (27, 6, 29, 2)},
    16: {"pages": (4, 2, 14, 15), "cover": (2, 1, 12, 14), "spine": None,
         "band": (5, 4, 11, 8), "lines": (13, 3, 14, 2)},
}


def fill(pixels, rect, colour):
    left, top, right, bottom = rect
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            pixels[y][x] = colour


def frame(pixels, rect, colour):
    left, top, right, bottom = rect
    for x in range(left, right + 1):
        pixels[top][x] = colour
        pixels[bottom][x] = colour
    for y in range(top, bottom + 1):
        pixels[y][left] = colour
        pixels[y][right] = colour


def draw(size):
    """Rows top-down of palette indices, None where the icon is transparent."""
    layout = LAYOUTS[size]
    pixels = [[TRANSPARENT] * size for _ in range(size)]
    fill(pixels, layout["pages"], WHITE)
    frame(pixels, layout["pages"], BLACK)
    # Grey lines across the page edge below the cover suggest the leaves.
    left, top, right, bottom = layout["pages"]
    for y in range(top + 2, bottom, layout["lines"][3]):
        for x in range(layout["cover"][2] + 1, right):
            pixels[y][x] = GREY if y % 2 == 0 else SILVER
    fill(pixels, layout["cover"], NAVY)
    frame(pixels, layout["cover"], BLACK)
    if layout["spine"]:
        fill(pixels, layout["spine"], BLUE)
        frame(pixels, layout["spine"], BLACK)
    left, top, right, bottom = layout["band"]
    third = (right - left + 1) // 3
    fill(pixels, (left, top, left + third - 1, bottom), BLUE)
    fill(pixels, (left + third, top, left + 2 * third - 1, bottom), WHITE)
    fill(pixels, (left + 2 * third, top, right, bottom), RED)
    frame(pixels, layout["band"], BLACK)
    return pixels


def row_bytes(bits_per_row):
    return (bits_per_row + 31) // 32 * 4


def encode_image(pixels):
    size = len(pixels)
    colour_stride = row_bytes(size * 4)
    mask_stride = row_bytes(size)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(colour_stride)
        bits = bytearray(mask_stride)
        for x, index in enumerate(row):
            if index is TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
                index = BLACK
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        colour += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(colour) + bytes(mask)


def build_icon(sizes=(32, 16)):
    images = [(size, encode_image(draw(size))) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_icon.py OUT.ico\n")
        return 2
    with open(sys.argv[1], "wb") as out:
        out.write(build_icon())
    return 0


if __name__ == "__main__":
    sys.exit(main())
