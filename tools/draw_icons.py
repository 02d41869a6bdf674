#!/usr/bin/env python3
"""Draws the application's icons (ui/assets/) without any imaging library.

The mark: a hexagonal ring (cyan to violet) around a "V" of two strokes whose
three ends are network nodes, on the dark application background.
Run: python3 tools/draw_icons.py  (writes the PNG and ICO files in ui/assets/,
and the desktop's hicolor PNG sizes in packaging/linux/icons/; the scalable
icon beside them, network.veltrane.Node.svg, is the same mark drawn by hand)
"""
import math
import os
import struct
import zlib

BG_TOP = (0x16, 0x1f, 0x38)
BG_BOTTOM = (0x0b, 0x0f, 0x1a)
CYAN = (0x22, 0xd3, 0xee)
VIOLET = (0x8b, 0x5c, 0xf6)
WHITE = (0xf1, 0xf5, 0xff)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def sd_round_rect(x, y, half, radius):
    qx, qy = abs(x) - half + radius, abs(y) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def sd_hexagon(x, y, r):
    # flat-topped regular hexagon of circumradius r
    kx, ky, kz = -0.866025404, 0.5, 0.577350269
    x, y = abs(y), abs(x)
    d = 2.0 * min(kx * x + ky * y, 0.0)
    x -= d * kx
    y -= d * ky
    x -= clamp(x, -kz * r, kz * r)
    y -= r
    return math.hypot(x, y) * (1 if y > 0 else -1)


def sd_segment(x, y, ax, ay, bx, by):
    px, py, ex, ey = x - ax, y - ay, bx - ax, by - ay
    h = clamp((px * ex + py * ey) / (ex * ex + ey * ey))
    return math.hypot(px - ex * h, py - ey * h)


def render(size, background=True):
    """Pixels as rows of RGBA tuples; coordinates are in [-1, 1]."""
    px = 2.0 / size
    rows = []
    nodes = [(-0.36, -0.30), (0.36, -0.30), (0.0, 0.34)]
    for j in range(size):
        row = bytearray()
        y = -1.0 + (j + 0.5) * px
        for i in range(size):
            x = -1.0 + (i + 0.5) * px
            color, alpha = (0, 0, 0), 0.0

            def over(c, a):
                nonlocal color, alpha
                if a <= 0:
                    return
                out_a = a + alpha * (1 - a)
                color = tuple((c[k] * a + color[k] * alpha * (1 - a)) / out_a for k in range(3))
                alpha = out_a

            if background:
                d = sd_round_rect(x, y, 0.96, 0.42)
                over(mix(BG_TOP, BG_BOTTOM, (y + 1) / 2), clamp(0.5 - d / px))
            t = clamp((x + y + 1.4) / 2.8)
            ring = mix(CYAN, VIOLET, t)
            # soft glow behind the ring
            dh = sd_hexagon(x, y, 0.72)
            over(ring, 0.18 * clamp(1 - abs(dh) / 0.16))
            over(ring, clamp(0.5 - (abs(dh) - 0.055) / px))
            # the V
            dv = min(sd_segment(x, y, *nodes[0], *nodes[2]), sd_segment(x, y, *nodes[1], *nodes[2]))
            over(mix(CYAN, VIOLET, clamp((y + 0.4) / 0.8)), clamp(0.5 - (dv - 0.05) / px))
            for nx, ny in nodes:
                dn = math.hypot(x - nx, y - ny)
                over(WHITE, clamp(0.5 - (dn - 0.1) / px))
                over(ring, clamp(0.5 - (dn - 0.055) / px))
            row += bytes(int(round(clamp(c / 255.0) * 255)) for c in color) + bytes([int(round(alpha * 255))])
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An ICO file holding PNG-encoded images (sizes up to 256)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "assets")
    os.makedirs(out, exist_ok=True)
    for size in (192, 512):
        with open(os.path.join(out, f"icon-{size}.png"), "wb") as f:
            f.write(png(render(size)))
    with open(os.path.join(out, "node-logo.svg.png"), "wb") as f:
        f.write(png(render(256, background=False)))
    with open(os.path.join(out, "favicon.ico"), "wb") as f:
        f.write(ico([(s, png(render(s))) for s in (16, 32, 48)]))
    desktop = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "linux", "icons")
    os.makedirs(desktop, exist_ok=True)
    for size in (16, 24, 32, 48, 64, 128, 256, 512):
        with open(os.path.join(desktop, f"network.veltrane.Node-{size}.png"), "wb") as f:
            f.write(png(render(size)))


if __name__ == "__main__":
    main()
