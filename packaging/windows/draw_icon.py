#!/usr/bin/env python3
"""Draws sightcalc's icon, a scope's sight over a bush, and writes it as a
Windows icon file of 16, 32 and 48 pixels, 32-bit with alpha:

    packaging/windows/draw_icon.py [OUTPUT]   (default: sightcalc.ico beside this script)

The icon file is kept in the tree beside this script, which made it; the
Windows suite checks that the two agree."""
import math
import struct
import sys
from pathlib import Path

SIZES = (16, 32, 48)
SAMPLES = 4  # per pixel and axis: the edges are smoothed from 16 samples

BUSH = (46, 125, 50)     # the bush's green
LEAF = (102, 187, 106)   # its lighter leaves
RING = (250, 250, 250)   # the sight's ring and cross
EDGE = (28, 36, 48)      # the ring's dark outline: the white ring shows on a light background too
VIEW = (30, 60, 90, 200) # the view through the sight, a dark blue
CENTRE = (229, 57, 53)   # the red point it aims with
CLUMPS = ((0.32, 0.70, 0.16), (0.68, 0.70, 0.16), (0.5, 0.6, 0.2))  # the bush: x, y, radius


def bush_at(x, y, r):
    """The bush's colour at (x, y), r from the centre, or None outside it."""
    for cx, cy, radius in CLUMPS:
        if math.hypot(x - cx, y - cy) < radius and r < 0.36:
            return LEAF if math.hypot(x - cx, y - cy) < radius * 0.55 else BUSH
    return None


def colour_at(x, y):
    """The colour (r, g, b, a) of the point (x, y) of the unit square, y down,
    at 32 and 48 pixels, smoothed from several samples a pixel."""
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    if r < 0.05:
        return CENTRE + (255,)
    if 0.46 < r <= 0.495:
        return EDGE + (255,)
    if 0.36 <= r <= 0.46 or (r < 0.46 and (abs(dx) < 0.035 or abs(dy) < 0.035) and r > 0.12):
        return RING + (255,)
    bush = bush_at(x, y, r)
    if bush:
        return bush + (255,)
    return VIEW if r < 0.36 else (0, 0, 0, 0)


# The 16-pixel image, drawn for its size a pixel at a time: smoothed from the
# large drawing, the ring would merge with a light background and the cross
# and the centre blur into one. Here the white ring lies inside a dark outline
# on every background, every line is whole pixels, the cross is four ticks
# inward from the ring that stop short of the red centre, and the bush fills
# the lower half of the view.
SMALL = """
.....oooooo.....
...ooWWWWWWoo...
..oWWbbWWbbWWo..
.oWbbbbWWbbbbWo.
.oWbbbbWWbbbbWo.
oWbbbbbbbbbbbbWo
oWbbbbbbbbbbbbWo
oWWWWbbrrbbWWWWo
oWWWWbgrrgbWWWWo
oWbggglgglgggbWo
oWggllggggllggWo
.oWgllgWWgllgWo.
.oWggggWWggggWo.
..oWWggWWggWWo..
...ooWWWWWWoo...
.....oooooo.....
""".split()
SMALL_COLOURS = {".": (0, 0, 0, 0), "o": EDGE + (255,), "W": RING + (255,), "b": VIEW[:3] + (255,),
                 "g": BUSH + (255,), "l": LEAF + (255,), "r": CENTRE + (255,)}
assert len(SMALL) == 16 and all(len(row) == 16 for row in SMALL), "the small image is 16 by 16"


def pixels(size):
    """The image's rows, bottom row first, as BGRA bytes, as an icon stores them."""
    rows = []
    for row in range(size):
        line = bytearray()
        for column in range(size):
            if size == 16:
                r, g, b, a = SMALL_COLOURS[SMALL[row][column]]
                line += bytes((b, g, r, a))
                continue
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = colour_at((column + (sx + 0.5) / SAMPLES) / size,
                                           (row + (sy + 0.5) / SAMPLES) / size)
                    total = [total[0] + r * a, total[1] + g * a, total[2] + b * a, total[3] + a]
            alpha = total[3]
            if alpha == 0:
                line += bytes(4)
                continue
            r, g, b = (round(channel / alpha) for channel in total[:3])
            line += bytes((b, g, r, round(alpha / SAMPLES ** 2)))
        rows.append(bytes(line))
    return b"".join(reversed(rows))


def icon_image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_row = (size + 31) // 32 * 4  # the 1-bit mask, unused beside alpha, all 0
    return header + pixels(size) + bytes(mask_row * size)


def icon_file():
    images = [icon_image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("sightcalc.ico")
    target.write_bytes(icon_file())
