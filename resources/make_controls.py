#!/usr/bin/env python3
"""Draws the pictures of the UI kit's knobs, switches, buttons and slider.

Every picture is written as an RGBA PNG into UIKit/ next to this script, at the
size the controls scale it from. One light, from the upper left, falls on every
part; the palette follows the default skin (panel 34,34,34, amber 239,165,33,
the playhead green for lights). Edges are anti-aliased from signed distances,
and the small pictures are also sampled several times per pixel.

Run with `python3 resources/make_controls.py [output folder]`. Only the standard
library is used and the output is the same on every run, so the committed files
can be checked against a fresh run.
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

AMBER = (239, 165, 33)
AMBER_CORE = (255, 232, 176)
GREEN = (95, 255, 72)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)

# Towards the light: up and a little to the left.
LIGHT_X, LIGHT_Y = -0.55, -0.835


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def smoothstep(e0, e1, v):
    t = clamp01((v - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def coverage(distance):
    """Share of a pixel inside a shape whose signed distance (negative inside) is given."""
    return clamp01(0.5 - distance)


class Paint:
    """A pixel being composited, premultiplied, colours 0..255."""
    __slots__ = ("r", "g", "b", "a")

    def __init__(self):
        self.r = self.g = self.b = self.a = 0.0

    def over(self, colour, alpha):
        if alpha <= 0.0:
            return
        if alpha > 1.0:
            alpha = 1.0
        keep = 1.0 - alpha
        self.r = colour[0] * alpha + self.r * keep
        self.g = colour[1] * alpha + self.g * keep
        self.b = colour[2] * alpha + self.b * keep
        self.a = alpha + self.a * keep


def write_png(path, width, height, rgba_rows):
    raw = bytearray()
    for row in rgba_rows:
        raw.append(0)
        raw.extend(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) \
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(path, width, height, shade, samples=1, max_alpha=1.0):
    """shade (x, y, paint) paints one point; samples x samples points per pixel."""
    offsets = [(i + 0.5) / samples for i in range(samples)]
    count = float(samples * samples)
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r = g = b = a = 0.0
            for oy in offsets:
                for ox in offsets:
                    p = Paint()
                    shade(x + ox, y + oy, p)
                    r += p.r
                    g += p.g
                    b += p.b
                    a += p.a
            a /= count
            if a <= 0.0:
                row.extend((0, 0, 0, 0))
                continue
            colour = [min(255, max(0, int(round(c / count / a)))) for c in (r, g, b)]
            row.extend(colour)
            row.append(int(round(min(a, max_alpha) * 255.0)))
        rows.append(row)
    write_png(path, width, height, rows)


# ---------------------------------------------------------------------------
# Shared shading

def facing_light(dx, dy):
    """-1..1: how much a surface tilted outwards along (dx, dy) faces the light."""
    length = math.hypot(dx, dy)
    if length < 1e-9:
        return 0.0
    return (dx * LIGHT_X + dy * LIGHT_Y) / length


def lit_gradient(dx, dy, radius):
    """0 on the side away from the light, 1 on the lit side, across a disc."""
    return clamp01(0.5 + 0.5 * (dx * LIGHT_X + dy * LIGHT_Y) / radius)


def soft_shadow(paint, distance, blur, strength):
    """A blurred shadow of a shape, given its signed distance."""
    paint.over(BLACK, strength * (1.0 - smoothstep(-blur, blur, distance)))


def dome(paint, dx, dy, radius, lit, dark, bevel, rim_light, rim_dark, alpha=1.0):
    """A raised round cap lit from the upper left: a face gradient and a bevelled edge."""
    r = math.hypot(dx, dy)
    cover = coverage(r - radius) * alpha
    if cover <= 0.0:
        return
    colour = mix(dark, lit, lit_gradient(dx, dy, radius))
    edge = smoothstep(radius - bevel, radius - 0.3 * bevel, r)
    if edge > 0.0:
        facing = facing_light(dx, dy)
        rim = mix(rim_dark, rim_light, 0.5 + 0.5 * facing)
        colour = mix(colour, rim, edge * (0.35 + 0.65 * abs(facing)))
    paint.over(colour, cover)


def recess(paint, distance, outward_x, outward_y, floor, wall_shadow, wall_light, depth):
    """The floor of a groove (distance < 0 inside): walls facing away from the light
    catch it, walls facing it fall into shadow, as a dent does."""
    cover = coverage(distance)
    if cover <= 0.0:
        return
    if floor is not None:
        paint.over(floor, cover)
    wall = smoothstep(-depth, 0.0, distance)
    if wall > 0.0:
        facing = facing_light(outward_x, outward_y)
        if facing > 0.0:
            paint.over(wall_shadow, cover * wall * facing * 0.85)
        else:
            paint.over(wall_light, cover * wall * -facing * 0.5)


def capsule_distance(px, py, ax, ay, bx, by, radius):
    vx, vy = bx - ax, by - ay
    t = clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy))
    return math.hypot(px - ax - vx * t, py - ay - vy * t) - radius


def pointer(paint, x, y, cx, top, bottom, half_width, glow):
    """An amber pointer line from y = top to y = bottom along x = cx, pointing up."""
    d = capsule_distance(x, y, cx, top + half_width, cx, bottom - half_width, half_width)
    if d < glow:
        paint.over(AMBER, 0.28 * (1.0 - smoothstep(0.0, glow, d)))
    cover = coverage(d)
    if cover > 0.0:
        core = 1.0 - smoothstep(-half_width, -0.2 * half_width, d)
        paint.over(mix(AMBER, AMBER_CORE, core * 0.8), cover)
        # A fine dark outline keeps the line readable on the light bodies.
        paint.over((120, 70, 0), cover * smoothstep(-1.6, 0.0, d) * 0.55)


# ---------------------------------------------------------------------------
# Knobs

def ring_groove(paint, dx, dy, r, centre_radius, half_width, floor):
    """The recessed track the marker dots sit in."""
    distance = abs(r - centre_radius) - half_width
    if distance > 1.0:
        return
    # Outward normal of the nearer wall.
    sign = 1.0 if r > centre_radius else -1.0
    recess(paint, distance, dx * sign, dy * sign, floor, (0, 0, 0), (255, 255, 255), 5.0)


def knob_body(palette, centre, shadow_radius, skirt_radius, groove_radius, groove_width,
              cap_radius, cap_bevel, ridges, brush):
    def shade(x, y, paint):
        dx, dy = x - centre, y - centre
        r = math.hypot(dx, dy)
        if r > shadow_radius:
            return
        # The knob's shadow on the panel, thrown down and to the right.
        off = skirt_radius * 0.045
        soft_shadow(paint, math.hypot(dx - off * 0.6, dy - off) - skirt_radius,
                    skirt_radius * 0.07, 0.6)
        if r > skirt_radius + 1.0:
            return
        dome(paint, dx, dy, skirt_radius, palette["skirt_lit"], palette["skirt_dark"],
             skirt_radius * 0.05, palette["rim_lit"], palette["rim_dark"])
        ring_groove(paint, dx, dy, r, groove_radius, groove_width, palette["groove"])
        if r > cap_radius + cap_radius * 0.12:
            return
        # The cap throws a short shadow onto the skirt.
        soft_shadow(paint, math.hypot(dx - cap_radius * 0.03, dy - cap_radius * 0.06) - cap_radius,
                    cap_radius * 0.06, 0.55)
        if r > cap_radius + 1.0:
            return
        dome(paint, dx, dy, cap_radius, palette["cap_lit"], palette["cap_dark"], cap_bevel,
             palette["cap_rim_lit"], palette["cap_rim_dark"])
        inner = cap_radius - cap_bevel
        if ridges and inner * 0.86 < r < cap_radius - 0.5:
            # Fine knurling round the cap's edge, for grip.
            angle = math.atan2(dy, dx)
            ridge = math.cos(angle * ridges)
            band = smoothstep(inner * 0.86, inner * 0.92, r) * (1.0 - smoothstep(cap_radius - 2.0, cap_radius - 0.5, r))
            paint.over(WHITE if ridge > 0 else BLACK, band * abs(ridge) * 0.12)
        if r < inner:
            # Turned face: faint concentric rings and a soft sheen to the upper left.
            ring = math.sin(r * brush) * 0.5 + math.sin(r * brush * 2.71 + 1.3) * 0.3
            paint.over(WHITE if ring > 0 else BLACK, abs(ring) * 0.035)
            sheen = math.hypot(dx + inner * 0.35, dy + inner * 0.45) / inner
            paint.over(WHITE, 0.10 * (1.0 - smoothstep(0.0, 0.9, sheen)))
    return shade


SMALL_DARK = dict(skirt_lit=(50, 50, 54), skirt_dark=(20, 20, 22), rim_lit=(92, 92, 98), rim_dark=(8, 8, 9),
                  groove=(14, 14, 15), cap_lit=(76, 76, 82), cap_dark=(34, 34, 38),
                  cap_rim_lit=(128, 128, 134), cap_rim_dark=(14, 14, 16))
SMALL_LIGHT = dict(skirt_lit=(122, 122, 127), skirt_dark=(70, 70, 74), rim_lit=(176, 176, 182), rim_dark=(40, 40, 43),
                   groove=(48, 48, 51), cap_lit=(226, 226, 229), cap_dark=(150, 150, 156),
                   cap_rim_lit=(250, 250, 252), cap_rim_dark=(92, 92, 98))
LARGE_DARK = dict(skirt_lit=(46, 50, 59), skirt_dark=(17, 19, 24), rim_lit=(92, 99, 114), rim_dark=(6, 7, 9),
                  groove=(12, 13, 16), cap_lit=(72, 81, 97), cap_dark=(30, 34, 43),
                  cap_rim_lit=(130, 140, 160), cap_rim_dark=(12, 14, 18))
LARGE_LIGHT = dict(skirt_lit=(126, 128, 134), skirt_dark=(70, 72, 78), rim_lit=(182, 184, 190), rim_dark=(38, 39, 43),
                   groove=(46, 47, 51), cap_lit=(226, 228, 232), cap_dark=(146, 148, 155),
                   cap_rim_lit=(252, 252, 254), cap_rim_dark=(88, 90, 97))
METAL = dict(skirt_lit=(176, 178, 183), skirt_dark=(88, 90, 96), rim_lit=(232, 233, 236), rim_dark=(40, 41, 44),
             groove=(30, 30, 33), cap_lit=(150, 152, 157), cap_dark=(84, 86, 92),
             cap_rim_lit=(210, 211, 215), cap_rim_dark=(46, 47, 51))


def small_indicator(x, y, paint):
    pointer(paint, x, y, 180.5, 180.5 - 84.0, 180.5 - 46.0, 5.0, 7.0)


def large_indicator(x, y, paint):
    pointer(paint, x, y, 202.5, 202.5 - 150.0, 202.5 - 96.0, 8.5, 12.0)


def metal_indicator(x, y, paint):
    pointer(paint, x, y, 185.0, 185.0 - 106.0, 185.0 - 72.0, 5.5, 8.0)


def metal_overlay(x, y, paint):
    """The turning cap of the metal knob: brushed in rings, with grip dimples that show the turn."""
    dx, dy = x - 185.0, y - 185.0
    r = math.hypot(dx, dy)
    radius = 118.0
    if r > radius + 1.0:
        return
    dome(paint, dx, dy, radius, (214, 216, 220), (150, 152, 158), 6.0, (250, 250, 252), (96, 98, 104))
    if r < radius - 6.0:
        ring = math.sin(r * 1.9) * 0.5 + math.sin(r * 5.3 + 0.7) * 0.3 + math.sin(r * 0.61 + 2.1) * 0.2
        paint.over(WHITE if ring > 0 else BLACK, abs(ring) * 0.06)
        # A highlight band that runs across the brushing, as turned metal shows.
        angle = math.atan2(dy, dx)
        band = abs(math.cos(angle - math.atan2(LIGHT_Y, LIGHT_X)))
        paint.over(WHITE, 0.10 * band ** 6 * smoothstep(10.0, 40.0, r))
    for i in range(8):
        angle = i * math.pi / 4.0 + math.pi / 8.0
        px, py = math.sin(angle) * 98.0, -math.cos(angle) * 98.0
        ddx, ddy = dx - px, dy - py
        d = math.hypot(ddx, ddy) - 7.0
        if d < 1.0:
            recess(paint, d, ddx, ddy, (120, 122, 128), (40, 40, 44), WHITE, 3.0)


# ---------------------------------------------------------------------------
# Marker dots

def light_on(x, y, paint):
    dx, dy = x - 40.5, y - 40.5
    r = math.hypot(dx, dy)
    paint.over(AMBER, 0.55 * math.exp(-((r / 17.0) ** 2)))
    cover = coverage(r - 12.5)
    if cover > 0.0:
        hot = 1.0 - smoothstep(0.0, 12.5, math.hypot(dx + 3.0, dy + 4.0))
        paint.over(mix((214, 130, 14), AMBER_CORE, hot), cover)


def light_off(x, y, paint):
    dx, dy = x - 40.5, y - 40.5
    r = math.hypot(dx, dy)
    if r > 15.0:
        return
    recess(paint, r - 12.5, dx, dy, (0, 0, 0), (0, 0, 0), (255, 255, 255), 4.0)


# ---------------------------------------------------------------------------
# Switches

TRACK_RADIUS = 31.0
TRACK_CROSS = 47.5
THUMB_X, THUMB_Y = 43.5, 45.5


def track(along, across):
    """A recessed pill track; 'along' is the distance beyond the cap centre (0 on the straight run)."""
    def shade(x, y, paint):
        a = along(x, y)
        c = across(x, y)
        r = math.hypot(a[0], c)
        d = r - TRACK_RADIUS
        out_x, out_y = a[1](a[0], c)
        # A thin raised bezel round the groove, then the groove itself.
        soft_shadow(paint, d - 3.5, 2.5, 0.35)
        bezel = d - 3.0
        if bezel < 1.0:
            facing = facing_light(out_x, out_y)
            paint.over(mix((30, 30, 33), (84, 84, 90), 0.5 + 0.5 * facing), coverage(bezel))
        recess(paint, d, out_x, out_y, (13, 13, 15), (0, 0, 0), (120, 120, 128), 7.0)
    return shade


def horizontal_track(cap_x):
    """cap_x: the x of the cap's centre in the piece, None for the straight middle; the
    cap sits to the left when the centre is at the piece's right edge."""
    def along(x, y):
        if cap_x is None:
            beyond = 0.0
        elif cap_x > 19.5:
            beyond = max(0.0, cap_x - x)
        else:
            beyond = max(0.0, x - cap_x)
        sign = -1.0 if (cap_x is not None and cap_x > 19.5) else 1.0
        return beyond, lambda b, c: (sign * b, c)
    return track(along, lambda x, y: y - TRACK_CROSS)


def vertical_track(cap_y):
    def along(x, y):
        if cap_y is None:
            beyond = 0.0
        elif cap_y > 19.5:
            beyond = max(0.0, cap_y - y)
        else:
            beyond = max(0.0, y - cap_y)
        sign = -1.0 if (cap_y is not None and cap_y > 19.5) else 1.0
        return beyond, lambda b, c: (c, sign * b)
    return track(along, lambda x, y: x - TRACK_CROSS)


def switch_thumb(x, y, paint):
    dx, dy = x - THUMB_X, y - THUMB_Y
    r = math.hypot(dx, dy)
    soft_shadow(paint, math.hypot(dx - 1.5, dy - 3.5) - 27.0, 4.5, 0.7)
    dome(paint, dx, dy, 27.0, (236, 236, 238), (150, 150, 156), 3.5, (255, 255, 255), (88, 88, 94))
    if r < 12.0:
        # A shallow dish in the middle: the light side of a dent is the far one.
        paint.over(mix((228, 228, 231), (166, 166, 172), lit_gradient(dx, dy, 12.0)), coverage(r - 11.0))
        recess(paint, r - 11.0, dx, dy, None, (60, 60, 66), WHITE, 3.0)


# ---------------------------------------------------------------------------
# Buttons

def push_button(pressed):
    def shade(x, y, paint):
        dx, dy = x - 42.5, y - 42.5
        r = math.hypot(dx, dy)
        if r > 42.0:
            return
        soft_shadow(paint, math.hypot(dx - 1.5, dy - 3.0) - 38.0, 3.5, 0.6)
        dome(paint, dx, dy, 38.0, (70, 70, 75), (24, 24, 26), 3.0, (110, 110, 116), (10, 10, 11))
        recess(paint, r - 33.0, dx, dy, (6, 6, 7), (0, 0, 0), (90, 90, 96), 3.0)
        if pressed:
            # Pushed in: flatter, darker, lit from inside the rim only.
            ddx, ddy = dx - 0.6, dy - 1.2
            dome(paint, ddx, ddy, 31.0, (26, 26, 28), (10, 10, 11), 2.5, (48, 48, 52), (4, 4, 5))
            paint.over(BLACK, 0.45 * (1.0 - smoothstep(16.0, 31.0, math.hypot(ddx + 6.0, ddy + 8.0))))
            recess(paint, math.hypot(ddx, ddy) - 31.0, ddx, ddy, None, (0, 0, 0), (80, 80, 86), 6.0)
        else:
            soft_shadow(paint, math.hypot(dx - 1.0, dy - 2.0) - 31.0, 2.5, 0.7)
            dome(paint, dx, dy, 31.0, (78, 78, 84), (18, 18, 20), 3.0, (136, 136, 142), (6, 6, 7))
            paint.over(WHITE, 0.10 * (1.0 - smoothstep(0.0, 22.0, math.hypot(dx + 9.0, dy + 12.0))))
    return shade


def big_push_button(pressed, enabled):
    def shade(x, y, paint):
        dx, dy = x - 34.5, y - 34.5
        r = math.hypot(dx, dy)
        if r > 34.5:
            return
        soft_shadow(paint, math.hypot(dx - 1.2, dy - 2.4) - 31.0, 2.5, 0.6)
        dome(paint, dx, dy, 31.0, (64, 64, 68), (22, 22, 24), 2.5, (104, 104, 110), (10, 10, 11))
        recess(paint, r - 26.5, dx, dy, (8, 8, 9), (0, 0, 0), (90, 90, 96), 2.5)
        if pressed:
            bx, by = dx - 0.5, dy - 1.0
            dome(paint, bx, by, 25.0, (120, 120, 125), (70, 70, 74), 2.5, (150, 150, 156), (40, 40, 43))
        else:
            bx, by = dx, dy
            soft_shadow(paint, math.hypot(dx - 0.8, dy - 1.6) - 25.0, 2.0, 0.7)
            dome(paint, bx, by, 25.0, (176, 176, 181), (96, 96, 101), 2.5, (222, 222, 226), (52, 52, 56))
        led = math.hypot(bx, by)
        if enabled:
            glow = (0.55 if not pressed else 0.4) * math.exp(-((led / 11.0) ** 2))
            paint.over(GREEN, glow)
            hot = 1.0 - smoothstep(0.0, 6.5, math.hypot(bx + 1.5, by + 2.0))
            paint.over(mix((40, 190, 30) if not pressed else (34, 160, 26), (214, 255, 200), hot), coverage(led - 6.0))
        else:
            recess(paint, led - 6.0, bx, by, (38, 46, 38) if not pressed else (30, 36, 30), (0, 0, 0), WHITE, 2.0)
    return shade


# ---------------------------------------------------------------------------
# Slider

def slider_track(cap_x):
    def shade(x, y, paint):
        cy = y - 8.0
        if cap_x is None:
            beyond = 0.0
            sign = 1.0
        elif cap_x > 8.0:
            beyond, sign = max(0.0, cap_x - x), -1.0
        else:
            beyond, sign = max(0.0, x - cap_x), 1.0
        d = math.hypot(beyond, cy) - 4.0
        bezel = d - 1.5
        if bezel < 1.0:
            facing = facing_light(sign * beyond, cy)
            paint.over(mix((30, 30, 33), (80, 80, 86), 0.5 + 0.5 * facing), coverage(bezel))
        recess(paint, d, sign * beyond, cy, (10, 10, 12), (0, 0, 0), (110, 110, 118), 2.5)
    return shade


def rounded_box_distance(dx, dy, half_w, half_h, radius):
    qx = abs(dx) - half_w + radius
    qy = abs(dy) - half_h + radius
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius


def slider_thumb(x, y, paint):
    dx, dy = x - 41.5, y - 25.5
    soft_shadow(paint, rounded_box_distance(dx - 1.2, dy - 2.5, 31.0, 21.0, 6.0), 2.5, 0.65)
    d = rounded_box_distance(dx, dy, 31.0, 21.0, 6.0)
    cover = coverage(d)
    if cover <= 0.0:
        return
    colour = mix((120, 120, 126), (206, 206, 211), clamp01(0.5 - dy / 42.0 - dx / 200.0))
    # A bevel: the upper and left edges catch the light.
    edge = smoothstep(-3.0, -0.5, d)
    if edge > 0.0:
        facing = 1.0 if (dy < -18.0 or dx < -28.0) else -1.0
        colour = mix(colour, (236, 236, 240) if facing > 0 else (70, 70, 75), edge * 0.8)
    paint.over(colour, cover)
    # Grip grooves either side of an amber centre line.
    for gx in (-16.0, -10.0, 10.0, 16.0):
        groove = abs(dx - gx) - 1.0
        if groove < 1.0 and abs(dy) < 14.0:
            reach = coverage(abs(dy) - 13.0)
            paint.over((70, 70, 75), coverage(groove) * reach)
            paint.over((236, 236, 240), coverage(abs(dx - gx - 1.6) - 0.5) * reach * 0.6)
    line = capsule_distance(x, y, 41.5, 25.5 - 15.0, 41.5, 25.5 + 15.0, 1.6)
    paint.over(AMBER, coverage(line))


# ---------------------------------------------------------------------------

PICTURES = [
    # name, width, height, shader, samples per side, most alpha
    ("small_knob__dark.png", 361, 361, knob_body(SMALL_DARK, 180.5, 172.0, 150.0, 112.5, 10.0, 92.0, 7.0, 48, 1.7), 1, 1.0),
    ("small_knob__light.png", 361, 361, knob_body(SMALL_LIGHT, 180.5, 172.0, 150.0, 112.5, 10.0, 92.0, 7.0, 48, 1.7), 1, 1.0),
    ("small_knob__indicator.png", 361, 361, small_indicator, 1, 1.0),
    ("large_knob__dark.png", 800, 800, knob_body(LARGE_DARK, 400.0, 252.0, 214.0, 180.0, 14.0, 158.0, 10.0, 72, 1.1), 1, 1.0),
    ("large_knob__light.png", 800, 800, knob_body(LARGE_LIGHT, 400.0, 252.0, 214.0, 180.0, 14.0, 158.0, 10.0, 72, 1.1), 1, 1.0),
    ("large_knob__indicator.png", 405, 405, large_indicator, 1, 1.0),
    ("metal_knob__body.png", 370, 370, knob_body(METAL, 185.0, 182.0, 166.0, 145.0, 12.0, 128.0, 6.0, 96, 2.3), 1, 1.0),
    ("metal_knob__overlay.png", 370, 370, metal_overlay, 1, 1.0),
    ("metal_knob__indicator.png", 370, 370, metal_indicator, 1, 1.0),
    ("little_light__on.png", 81, 81, light_on, 4, 1.0),
    # The unlit dot stays faint whatever it sits on.
    ("little_light__off.png", 81, 81, light_off, 4, 72.0 / 255.0),
    ("switch__off__left.png", 39, 95, horizontal_track(38.5), 4, 1.0),
    ("switch__off__mid.png", 76, 95, horizontal_track(None), 2, 1.0),
    ("switch__off__right.png", 39, 95, horizontal_track(1.25), 4, 1.0),
    ("switch__vert__off__top.png", 95, 39, vertical_track(38.5), 4, 1.0),
    ("switch__vert__off__mid.png", 95, 76, vertical_track(None), 2, 1.0),
    ("switch__vert__off__bottom.png", 95, 39, vertical_track(7.25), 4, 1.0),
    ("switch__knob.png", 95, 95, switch_thumb, 4, 1.0),
    ("push_button__normal.png", 85, 85, push_button(False), 4, 1.0),
    ("push_button__pressed.png", 85, 85, push_button(True), 4, 1.0),
    ("big_push_button__normal.png", 69, 69, big_push_button(False, False), 4, 1.0),
    ("big_push_button__pressed.png", 69, 69, big_push_button(True, False), 4, 1.0),
    ("big_push_button__enabled__normal.png", 69, 69, big_push_button(False, True), 4, 1.0),
    ("big_push_button__enabled__pressed.png", 69, 69, big_push_button(True, True), 4, 1.0),
    ("slider__track__hori__bottom.png", 16, 16, slider_track(12.0), 4, 1.0),
    ("slider__track__hori__mid.png", 188, 16, slider_track(None), 2, 1.0),
    ("slider__track__hori__top.png", 16, 16, slider_track(4.0), 4, 1.0),
    ("slider__knob__hori.png", 83, 53, slider_thumb, 4, 1.0),
]


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(HERE, "UIKit")
    only = set(argv[2:])
    os.makedirs(folder, exist_ok=True)
    for name, width, height, shade, samples, max_alpha in PICTURES:
        if only and name not in only:
            continue
        render(os.path.join(folder, name), width, height, shade, samples, max_alpha)


if __name__ == "__main__":
    main(sys.argv)
