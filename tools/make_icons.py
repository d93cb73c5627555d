#!/usr/bin/env python3
"""Bakes the interface's icons into a signed-distance-field atlas.

Each icon is drawn here as a union of simple shapes (circles, rounded boxes)
measured exactly at every pixel, and stored as the distance to its edge, so
the renderer draws it crisp at any size (a pixel-wide edge from the field's
change across a pixel, as the font's letters). Writes

    content/sprites/icons.ppm    the fields (a binary PPM, Netpbm's P6): red the
                                 icon's outline, green an inner line the renderer
                                 darkens (the coin's rim)
    content/sprites/icons.json   the SpriteAtlas: each icon's name and place

    tools/make_icons.py            write both
    tools/make_icons.py --check    exit 1, naming the files, if they differ from
                                   what would be written (the test runs this)

An icon's square spans [-1, 1] on both axes (y up); the field reaches SPREAD
beyond the edge either way, so each cell holds that margin around the square.
"""
import json
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "sprites")
CELL = 32  # pixels a cell, margin included
# Levels a multiple of this, as the font's glyphs: the edge (128) stays where
# it is, within a fifth of a pixel, and the atlas packs to half its size.
LEVEL_STEP = 8
SPREAD = 0.25  # icon units of distance the field covers either side of an edge
SPAN = 1 + SPREAD  # the cell spans [-SPAN, SPAN]


def box(x, y, hx, hy, r):
    """Distance to a box of half-size (hx, hy) with corners rounded by r."""
    qx, qy = abs(x) - hx + r, abs(y) - hy + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def circle(x, y, r):
    return math.hypot(x, y) - r


def coin(x, y):
    return circle(x, y, 1.0), abs(math.hypot(x, y) - 0.72) - 0.07


def tooth(x, y):
    # A molar: a wide crown, two roots, a dip between the cusps.
    d = box(x, y - 0.3, 0.86, 0.56, 0.42)
    d = min(d, box(abs(x) - 0.46, y + 0.42, 0.3, 0.5, 0.28))
    return max(d, -circle(x, y - 0.98, 0.2)), 1e9


def hand(x, y):
    # A pointing hand: the palm, the raised finger, the thumb.
    d = box(x - 0.08, y + 0.38, 0.5, 0.48, 0.26)
    d = min(d, box(x + 0.2, y - 0.32, 0.15, 0.6, 0.15))
    return min(d, box(x + 0.48, y + 0.3, 0.13, 0.3, 0.13)), 1e9


def gear(x, y):
    r = math.hypot(x, y)
    teeth = max(-1.0, min(1.0, math.cos(8 * math.atan2(y, x)) * 2.5))
    d = (r - (0.7 + 0.14 * teeth)) * 0.8
    return max(d, -(r - 0.3)), 1e9


ICONS = [("coin", coin), ("tooth", tooth), ("hand", hand), ("gear", gear)]


def level(d):
    """A distance as a byte: 128 on the edge, higher inside."""
    v = max(0, min(255, int(round((0.5 - d / (2 * SPREAD)) * 255))))
    return min(255, (v + LEVEL_STEP // 2) // LEVEL_STEP * LEVEL_STEP)


def ppm(width, height, rows):
    return b"P6\n%d %d\n255\n" % (width, height) + b"".join(bytes(row) for row in rows)


def outputs():
    width, height = CELL * len(ICONS), CELL
    rows = [[0] * (width * 3) for _ in range(height)]
    sprites = []
    for i, (name, shape) in enumerate(ICONS):
        for py in range(height):
            # The image's first row is its top: y runs down it.
            y = SPAN - (py + 0.5) * 2 * SPAN / CELL
            for px in range(CELL):
                x = -SPAN + (px + 0.5) * 2 * SPAN / CELL
                outline, accent = shape(x, y)
                at = (i * CELL + px) * 3
                rows[py][at] = level(outline)
                rows[py][at + 1] = level(accent)
        inset = SPREAD / (2 * SPAN) * CELL
        sprites.append({"name": name, "min": [round((i * CELL + inset) / width, 6), round(inset / height, 6)],
                        "max": [round(((i + 1) * CELL - inset) / width, 6), round((CELL - inset) / height, 6)]})
    atlas = {"type": "SpriteAtlas", "texture": "sprites/icons.ppm", "sprites": sprites}
    return {"icons.ppm": ppm(width, height, rows), "icons.json": (json.dumps(atlas, indent=2) + "\n").encode()}


def main(argv):
    args = argv[1:]
    if args not in ([], ["--check"]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    stale = []
    for name, data in outputs().items():
        path = os.path.join(OUT, name)
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old == data:
            continue
        if args:
            stale.append(name)
            continue
        os.makedirs(OUT, exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    for name in stale:
        print(f"make_icons: content/sprites/{name} is not what tools/make_icons.py makes", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
