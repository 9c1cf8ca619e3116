#!/usr/bin/env python3
"""Writes appicon.ico: one 32x32 image in 16 colours (4 bits per pixel), the launcher's APPICON.

The picture is drawn below as text, one character per pixel, so it can be changed by hand; every
character names a colour of the standard 16-colour palette, and '.' is transparent.
"""
import struct
import sys

PALETTE = [  # the standard 16-colour VGA palette, index -> (r, g, b)
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
COLOURS = {'k': 0, 'n': 4, 'g': 8, 's': 7, 'b': 12, 'y': 11, 'w': 15, 'r': 9}

# A blue disk with a yellow arrow pointing down onto a white bar: "an update goes in".
PICTURE = """
...........kkkkkkkkkk...........
........kkknnnnnnnnnnkkk........
......kknnnbbbbbbbbbbnnnkk......
.....knnbbbbbbbbbbbbbbbbnnk.....
....knbbbbbbbbbbbbbbbbbbbbnk....
...knbbbbbbbbkkkkkkbbbbbbbbnk...
..knbbbbbbbbbkyyyykbbbbbbbbbnk..
..knbbbbbbbbbkyyyykbbbbbbbbbnk..
.knbbbbbbbbbbkyyyykbbbbbbbbbbnk.
.knbbbbbbbbbbkyyyykbbbbbbbbbbnk.
.knbbbbbbbbbbkyyyykbbbbbbbbbbnk.
knbbbbbbbbbbbkyyyykbbbbbbbbbbbnk
knbbbbbbbbbbbkyyyykbbbbbbbbbbbnk
knbbbbbbbbbbbkyyyykbbbbbbbbbbbnk
knbbbbbbkkkkkkyyyykkkkkkbbbbbbnk
knbbbbbbbkyyyyyyyyyyyykbbbbbbbnk
knbbbbbbbbkyyyyyyyyyykbbbbbbbbnk
knbbbbbbbbbkyyyyyyyykbbbbbbbbbnk
knbbbbbbbbbbkyyyyyykbbbbbbbbbbnk
knbbbbbbbbbbbkyyyykbbbbbbbbbbbnk
knbbbbbbbbbbbbkyykbbbbbbbbbbbbnk
.knbbbbbbbbbbbbkkbbbbbbbbbbbbnk.
.knbbbbbbbbbbbbbbbbbbbbbbbbbbnk.
.knbbbbbkkkkkkkkkkkkkkkkbbbbbnk.
..knbbbbkwwwwwwwwwwwwwwkbbbbnk..
..knbbbbkwwwwwwwwwwwwwwkbbbbnk..
...knbbbkkkkkkkkkkkkkkkkbbbnk...
....knbbbbbbbbbbbbbbbbbbbbnk....
.....knnbbbbbbbbbbbbbbbbnnk.....
......kknnnbbbbbbbbbbnnnkk......
........kkknnnnnnnnnnkkk........
...........kkkkkkkkkk...........
"""


def icon_bytes():
    rows = PICTURE.split()
    assert len(rows) == 32 and all(len(r) == 32 for r in rows), "the picture must be 32x32"
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # DIB rows run bottom-up
        pixels = [COLOURS.get(c, 0) for c in row]
        for x in range(0, 32, 2):
            xor.append(pixels[x] << 4 | pixels[x + 1])
        bits = 0
        for c in row:
            bits = bits << 1 | (c == '.')
        mask += struct.pack('>I', bits)  # 32 pixels: exactly one padded 4-byte row
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', 32, 32, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == '__main__':
    with open(sys.argv[1] if len(sys.argv) > 1 else 'appicon.ico', 'wb') as out:
        out.write(icon_bytes())
