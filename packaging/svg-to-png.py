#!/usr/bin/env python3
"""Draws the editor's icon (packaging/korvanel.svg) as a PNG of the given size.

Usage: svg-to-png.py IN.svg OUT.png SIZE

Knows exactly what the icon uses: <rect> (with rx) and <polygon> with a "#rrggbb" fill, drawn in
order over a transparent background; each pixel is sampled 4 x 4 times for smooth edges.
"""
import re
import struct
import sys
import zlib


def shapes(svg):
    box = re.search(r'viewBox="([-\d. ]+)"', svg)
    view = [float(v) for v in box.group(1).split()] if box else [0, 0, 48, 48]
    out = []
    for tag, attrs in re.findall(r'<(rect|polygon)\b([^>]*)/?>', svg):
        a = dict(re.findall(r'([\w-]+)="([^"]*)"', attrs))
        colour = tuple(int(a["fill"][i:i + 2], 16) for i in (1, 3, 5))
        if tag == "rect":
            x, y, w, h = (float(a[k]) for k in ("x", "y", "width", "height"))
            out.append(("rect", (x, y, w, h, float(a.get("rx", 0))), colour))
        else:
            pts = [tuple(float(v) for v in p.split(",")) for p in a["points"].split()]
            out.append(("polygon", pts, colour))
    return view, out


def inside(shape, px, py):
    kind, geo, _ = shape
    if kind == "rect":
        x, y, w, h, r = geo
        if px < x or px > x + w or py < y or py > y + h:
            return False
        r = min(r, w / 2, h / 2)
        cx = min(max(px, x + r), x + w - r)
        cy = min(max(py, y + r), y + h - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
    hit = False
    for (x1, y1), (x2, y2) in zip(geo, geo[1:] + geo[:1]):
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def render(svg, size):
    view, items = shapes(svg)
    scale = view[2] / size
    rows = []
    n = 4
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(n):
                for si in range(n):
                    px = view[0] + (i + (si + 0.5) / n) * scale
                    py = view[1] + (j + (sj + 0.5) / n) * scale
                    rgba = (0, 0, 0, 0)
                    for item in items:
                        if inside(item, px, py):
                            rgba = item[2] + (255,)
                    for k in range(4):
                        acc[k] += rgba[k] * (rgba[3] / 255 if k < 3 else 1)
            alpha = acc[3] / (n * n)
            colour = [round(acc[k] / (n * n) * 255 / alpha) if alpha else 0 for k in range(3)]
            row += bytes(colour + [round(alpha)])
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    source, target, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(source, encoding="utf-8") as f:
        svg = f.read()
    with open(target, "wb") as f:
        f.write(png(render(svg, size), size))
