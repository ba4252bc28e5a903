#!/usr/bin/env python3
"""Draws the generated pictures that the plug-in embeds.

    BinaryData/about.png   picture beside the credits text, 100 x 300 pixels
    Images/waveform.svg    picture shown while audio files are dragged over the editor

Run from anywhere with `python3 resources/make_artwork.py`; it rewrites both files
next to this script. Only the standard library is used and the output is the same
on every run, so the committed files can be checked against a fresh run.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

AMBER = (239, 165, 33)

# Row colours of the default skin, brightened so they read on the dark strip.
ROW_COLOURS = [
    (100, 29, 22), (118, 57, 25), (113, 98, 30), (60, 110, 33),
    (51, 76, 91), (62, 33, 110), (108, 35, 70), (71, 71, 71),
]


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def blend(self, x, y, colour, alpha):
        if alpha <= 0.0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = self.pixels[y][x]
        cr, cg, cb = (c / 255.0 for c in colour)
        out_a = alpha + a * (1.0 - alpha)
        if out_a <= 0.0:
            return
        mix = lambda src, dst: (src * alpha + dst * a * (1.0 - alpha)) / out_a
        self.pixels[y][x] = (mix(cr, r), mix(cg, g), mix(cb, b), out_a)

    def fill_sdf(self, sdf, colour, alpha=1.0, x0=0, y0=0, x1=None, y1=None):
        """Fills the shape whose signed distance (pixels, negative inside) sdf gives,
        with one pixel of anti-aliasing at the edge."""
        x1 = self.width if x1 is None else min(self.width, x1)
        y1 = self.height if y1 is None else min(self.height, y1)
        for y in range(max(0, y0), y1):
            for x in range(max(0, x0), x1):
                d = sdf(x + 0.5, y + 0.5)
                self.blend(x, y, colour, alpha * clamp01(0.5 - d))

    def write_png(self, path):
        raw = bytearray()
        for row in self.pixels:
            raw.append(0)  # filter type: none
            for r, g, b, a in row:
                raw.extend(int(round(clamp01(c) * 255.0)) for c in (r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) \
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def rounded_box(cx, cy, half_w, half_h, radius):
    def sdf(x, y):
        qx = abs(x - cx) - half_w + radius
        qy = abs(y - cy) - half_h + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return sdf


def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def brighten(colour, factor):
    return tuple(min(255, int(c * factor)) for c in colour)


def waveform_level(t):
    """A made-up drum-like hit followed by a softer tail, for 0 <= t <= 1."""
    envelope = math.exp(-5.0 * t) * min(1.0, t * 60.0) + 0.18 * math.exp(-1.5 * t)
    wobble = 0.55 + 0.25 * math.sin(t * 97.0) + 0.2 * math.sin(t * 331.0 + 1.3)
    return clamp01(envelope * wobble * 1.15)


def draw_about_png(path):
    width, height = 100, 300
    canvas = Canvas(width, height)

    for y in range(height):
        t = y / (height - 1)
        top, bottom = (34, 34, 40), (14, 14, 18)
        colour = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
        for x in range(width):
            canvas.blend(x, y, colour, 1.0)

    # A play ring at the top.
    canvas.fill_sdf(lambda x, y: abs(math.hypot(x - 50, y - 34) - 19) - 2.2, AMBER)
    triangle = [(44.0, 24.0), (61.0, 34.0), (44.0, 44.0)]

    def triangle_sdf(x, y):
        d = -1e9
        for (ax, ay), (bx, by) in zip(triangle, triangle[1:] + triangle[:1]):
            nx, ny = by - ay, -(bx - ax)
            length = math.hypot(nx, ny)
            d = max(d, ((x - ax) * nx + (y - ay) * ny) / length)
        return d

    canvas.fill_sdf(triangle_sdf, AMBER, x0=40, y0=20, x1=66, y1=48)

    # A column of steps of different lengths; the fifth is the one playing.
    lengths = [0.9, 0.45, 0.7, 0.3, 1.0, 0.55, 0.8, 0.35, 0.65, 0.5]
    row_top, row_height, gap = 68, 13, 4
    for i, length in enumerate(lengths):
        cy = row_top + i * (row_height + gap) + row_height / 2
        playing = i == 4
        colour = AMBER if playing else brighten(ROW_COLOURS[i % len(ROW_COLOURS)], 1.6)
        left, full = 20.0, 70.0
        half_w = full * length / 2
        canvas.fill_sdf(rounded_box(left + half_w, cy, half_w, row_height / 2, 3.0), colour,
                        0.95 if playing else 0.8)
        canvas.fill_sdf(circle(10.0, cy, 2.6), AMBER if playing else (90, 90, 96))

    # A sample's waveform along the bottom.
    mid = 272.0
    for x in range(8, 92):
        level = waveform_level((x - 8) / 84.0) * 18.0 + 0.6
        canvas.fill_sdf(rounded_box(x + 0.5, mid, 0.42, level, 0.4), AMBER, 0.9,
                        x0=x - 1, y0=int(mid - 21), x1=x + 2, y1=int(mid + 21))

    canvas.write_png(path)


def draw_waveform_svg(path):
    width, height = 176.7976, 75.0011
    mid = height / 2
    points = 720
    margin = 6.0
    span = width - 2 * margin
    top, bottom = [], []
    for i in range(points + 1):
        t = i / points
        x = margin + span * t
        level = waveform_level(t) * (mid - 4.0) + 0.4
        top.append((x, mid - level))
        bottom.append((x, mid + level))
    outline = top + list(reversed(bottom))
    coords = " ".join("%.3f,%.3f" % p for p in outline)

    svg = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<!-- Drop target picture: a sample waveform. Generated by make_artwork.py. -->\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="%.4f" height="%.4f" viewBox="0 0 %.4f %.4f">\n'
        '  <line x1="%.3f" y1="%.3f" x2="%.3f" y2="%.3f" stroke="#EFA521" stroke-opacity="0.5" stroke-width="0.6"/>\n'
        '  <polygon fill="#EFA521" points="%s"/>\n'
        '</svg>\n'
    ) % (width, height, width, height, margin, mid, width - margin, mid, coords)
    with open(path, "w", newline="\n") as f:
        f.write(svg)


if __name__ == "__main__":
    draw_about_png(os.path.join(HERE, "BinaryData", "about.png"))
    draw_waveform_svg(os.path.join(HERE, "Images", "waveform.svg"))
