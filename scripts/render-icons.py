#!/usr/bin/env python3
"""Writes the scalable icon, its 32, 48 and 64 pixel renderings, and the 16 pixel PNG.

The 16 x 16 icon (main_window/icons/kestrova-16.xpm) is drawn by hand, pixel by
pixel; kestrova-16.png is that drawing as it is, for the desktop's icon theme,
which takes no XPM. The larger sizes are drawn from the shapes below, a white
disc with a light grey rim bearing a grey eighth note, in the same 16-unit
square. Run it again after changing a shape or a pixel:

    python3 scripts/render-icons.py          # writes the files
    python3 scripts/render-icons.py --check  # fails if a file is not what it would write
"""
import math
import pathlib
import re
import struct
import sys
import zlib

ICONS = pathlib.Path(__file__).resolve().parent.parent / "main_window" / "icons"

WHITE = (255, 255, 255)
RIM = (192, 192, 192)
NOTE = (128, 128, 128)

CENTRE, RADIUS, RIM_WIDTH = 8.0, 7.5, 1.0
STEM = (9.2, 3.0, 0.9, 8.2)  # x, y, width, height
HEAD = (8.0, 11.2, 2.0, 1.35, -25.0)  # centre x, y, radii, rotation in degrees
# The flag: three cubic curves from the top of the stem and back.
FLAG_START = (10.1, 3.0)
FLAG_CURVES = [
    ((10.1, 5.0), (13.4, 5.4), (12.9, 7.6)),
    ((12.7, 8.6), (12.2, 9.1), (11.6, 9.5)),
    ((12.1, 8.3), (12.2, 6.8), (10.1, 5.9)),
]


def svg():
    path = "M {} {} ".format(*FLAG_START) + " ".join(
        "C {} {} {} {} {} {}".format(*a, *b, *c) for a, b, c in FLAG_CURVES) + " Z"
    x, y, w, h = STEM
    cx, cy, rx, ry, turn = HEAD
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 16 16">
  <title>Kestrova</title>
  <circle cx="{CENTRE}" cy="{CENTRE}" r="{RADIUS}" fill="#ffffff" stroke="#c0c0c0" stroke-width="{RIM_WIDTH}"/>
  <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#808080"/>
  <ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" transform="rotate({turn} {cx} {cy})" fill="#808080"/>
  <path d="{path}" fill="#808080"/>
</svg>
"""


def flag_polygon(steps=24):
    points, here = [FLAG_START], FLAG_START
    for a, b, c in FLAG_CURVES:
        for i in range(1, steps + 1):
            t = i / steps
            u = 1 - t
            points.append(tuple(u**3 * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t**3 * p3
                                for p0, p1, p2, p3 in zip(here, a, b, c)))
        here = c
    return points


def inside_polygon(x, y, polygon):
    inside = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def colour_at(x, y, flag):
    """The colour at a point of the 16-unit square, or None outside the disc."""
    distance = math.hypot(x - CENTRE, y - CENTRE)
    if distance > RADIUS + RIM_WIDTH / 2:
        return None
    sx, sy, sw, sh = STEM
    cx, cy, rx, ry, turn = HEAD
    a = math.radians(-turn)
    hx = (x - cx) * math.cos(a) - (y - cy) * math.sin(a)
    hy = (x - cx) * math.sin(a) + (y - cy) * math.cos(a)
    if (sx <= x <= sx + sw and sy <= y <= sy + sh) or (hx / rx) ** 2 + (hy / ry) ** 2 <= 1 \
            or inside_polygon(x, y, flag):
        return NOTE
    if distance > RADIUS - RIM_WIDTH / 2:
        return RIM
    return WHITE


def render(size, samples=4):
    flag = flag_polygon()
    rows = []
    for py in range(size):
        row = bytearray([0])  # no PNG filter
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * 16 / size
                    y = (py + (sy + 0.5) / samples) * 16 / size
                    c = colour_at(x, y, flag)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            row += bytes([r // a, g // a, b // a, 255 * a // n] if a else [0, 0, 0, 0])
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def xpm_to_png(xpm):
    """The PNG of an XPM drawing with one character a pixel and colours given as
    #RRGGBB or None (transparent), as kestrova-16.xpm is."""
    lines = re.findall(r'"((?:[^"\\]|\\.)*)"', xpm)
    width, height, colours, per_pixel = (int(word) for word in lines[0].split()[:4])
    if width != height or per_pixel != 1:
        raise ValueError("a square drawing of one character a pixel is expected")
    palette = {}
    for line in lines[1:1 + colours]:
        key, rest = line[0], line[1:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            palette[key] = bytes([0, 0, 0, 0])
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            palette[key] = bytes.fromhex(value[1:]) + b"\xff"
        else:
            raise ValueError(f"colour {value!r} is not #RRGGBB or None")
    rows = lines[1 + colours:1 + colours + height]
    if len(rows) != height or any(len(row) != width for row in rows):
        raise ValueError("the pixel rows do not match the drawing's size")
    raw = b"".join(b"\0" + b"".join(palette[c] for c in row) for row in rows)
    return png(width, raw)


def outputs():
    """Each file this script writes, with its bytes."""
    files = {ICONS / "kestrova.svg": svg().encode()}
    for size in (32, 48, 64):
        files[ICONS / f"kestrova-{size}.png"] = render(size)
    files[ICONS / "kestrova-16.png"] = xpm_to_png((ICONS / "kestrova-16.xpm").read_text())
    return files


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit("usage: render-icons.py [--check]")
    stale = []
    for path, data in outputs().items():
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(path.name)
        else:
            path.write_bytes(data)
    if stale:
        sys.exit("not as scripts/render-icons.py writes them: " + ", ".join(stale) +
                 "\n(run python3 scripts/render-icons.py)")


if __name__ == "__main__":
    main()
