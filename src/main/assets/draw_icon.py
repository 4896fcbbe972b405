#!/usr/bin/env python3
"""Draws the program icon (kovalith.png, 256x256 RGBA): a blue rounded tile, a white disk chart with one
slice taken out and a small sparkle. Run from this folder; the PNG is committed, this is only its source."""
import math, struct, zlib

N, SS = 256, 4  # size, supersampling per axis

def inside_rounded(x, y, r=56):
    cx = min(max(x, r), N - r); cy = min(max(y, r), N - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def sparkle(x, y, cx, cy, s):
    dx, dy = abs(x - cx) / s, abs(y - cy) / s
    return dx ** 0.5 + dy ** 0.5 <= 1.0

def sample(x, y):
    """Straight RGBA of one subsample as floats 0..1."""
    if not inside_rounded(x, y):
        return (0, 0, 0, 0)
    t = y / N
    base = (0x6A * (1 - t) + 0x3D * t, 0x86 * (1 - t) + 0x55 * t, 0xFF * (1 - t) + 0xE0 * t)
    col = tuple(c / 255 for c in base)
    white = (1.0, 1.0, 1.0)
    cx, cy = 120, 136
    d = math.hypot(x - cx, y - cy)
    ang = (math.degrees(math.atan2(y - cy, x - cx)) + 360) % 360
    # the disk chart: a ring with a filled slice, the slice between 290 and 360 degrees pulled out
    if d <= 78 and not (290 <= ang <= 360):
        if d >= 46 or (200 <= ang < 290):
            col = white
        else:
            col = tuple(0.85 * c + 0.15 for c in col)
    ox, oy = cx + 14 * math.cos(math.radians(325)), cy + 14 * math.sin(math.radians(325))
    d2 = math.hypot(x - ox, y - oy)
    ang2 = (math.degrees(math.atan2(y - oy, x - ox)) + 360) % 360
    if d2 <= 78 and 294 <= ang2 <= 356:
        col = (1.0, 0.82, 0.30)
    if sparkle(x, y, 204, 58, 30) or sparkle(x, y, 178, 92, 13):
        col = white
    return (*col, 1.0)

rows = []
for py in range(N):
    row = bytearray([0])
    for px in range(N):
        acc = [0.0] * 4
        for sy in range(SS):
            for sx in range(SS):
                r, g, b, a = sample(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
        a = acc[3] / (SS * SS)
        rgb = [acc[i] / acc[3] if acc[3] else 0 for i in range(3)]
        row += bytes([round(rgb[0] * 255), round(rgb[1] * 255), round(rgb[2] * 255), round(a * 255)])
    rows.append(bytes(row))

def chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open("kovalith.png", "wb").write(png)
