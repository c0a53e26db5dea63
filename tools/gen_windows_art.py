#!/usr/bin/env python3
"""Draws the icon and the bitmaps of the Windows program: a shaded sphere over a checkered
floor for the splash screen, the same sphere for the icon, and the banner the render window
shows when it has no picture.

Usage: gen_windows_art.py OUTPUT_FOLDER
Writes klengine.ico, splash.bmp (640x480, 256 colours), splash_mono.bmp (640x480, two
colours) and no_picture.bmp (315x21, 24 bits).
"""
import math
import os
import struct
import sys

# A 5x7 pixel font for the few letters the pictures show.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    " ": ["00000"] * 7,
}


def text_mask(text, scale):
    """Pixels (x, y) covered by the text at this scale, and its size."""
    cells = set()
    for i, ch in enumerate(text):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            cells.add(((i * 6 + col) * scale + dx, row * scale + dy))
    return cells, (len(text) * 6 - 1) * scale, 7 * scale


def normalize(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


LIGHT = normalize((-0.6, 0.8, -0.5))
CENTRE = (0.0, 1.0, 0.0)


def sphere_hit(origin, direction):
    oc = tuple(o - c for o, c in zip(origin, CENTRE))
    b = dot(oc, direction)
    disc = b * b - (dot(oc, oc) - 1.0)
    if disc < 0:
        return None
    t = -b - math.sqrt(disc)
    return t if t > 1e-6 else None


def shade_sphere(point, direction):
    n = normalize(tuple(p - c for p, c in zip(point, CENTRE)))
    diffuse = max(0.0, dot(n, LIGHT))
    half = normalize(tuple(l - d for l, d in zip(LIGHT, direction)))
    spec = max(0.0, dot(n, half)) ** 40
    base = (0.85, 0.22, 0.1)
    return tuple(min(1.0, c * (0.15 + 0.85 * diffuse) + spec * 0.9) for c in base)


def scene_colour(x, y, w, h):
    """The colour of pixel (x, y) of a w x h view of the sphere on the floor."""
    eye = (0.0, 1.6, -4.2)
    aspect = w / h
    u = (2 * (x + 0.5) / w - 1) * aspect * 0.55
    v = (1 - 2 * (y + 0.5) / h) * 0.55
    direction = normalize((u, v - 0.12, 1.0))
    t = sphere_hit(eye, direction)
    if t is not None:
        p = tuple(e + t * d for e, d in zip(eye, direction))
        return shade_sphere(p, direction)
    if direction[1] < 0:
        t = -eye[1] / direction[1]
        p = tuple(e + t * d for e, d in zip(eye, direction))
        check = (math.floor(p[0]) + math.floor(p[2])) % 2
        c = 0.9 if check else 0.35
        # The sphere's shadow on the floor.
        to_light = LIGHT
        shadowed = sphere_hit(p, to_light) is not None
        fade = math.exp(-0.04 * t)
        k = (0.35 if shadowed else 1.0) * fade
        return (c * k, c * k, (c + 0.05) * k)
    g = max(0.0, direction[1])
    return (0.75 - 0.5 * g, 0.82 - 0.4 * g, 0.95 - 0.2 * g)


def bayer8():
    m = [[0]]
    while len(m) < 8:
        n = len(m)
        m = [[4 * m[i % n][j % n] + [[0, 2], [3, 1]][i // n][j // n] for j in range(2 * n)] for i in range(2 * n)]
    return m


BAYER = bayer8()


def bmp_file(width, height, bits, palette, rows):
    """A Windows BMP: rows top to bottom as bytes of packed pixels (stored bottom-up)."""
    stride = (width * bits + 31) // 32 * 4
    data = b"".join(r.ljust(stride, b"\0") for r in reversed(rows))
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
    return header + info + colours + data


def draw_picture(w, h, title_lines):
    pixels = [[scene_colour(x, y, w, h) for x in range(w)] for y in range(h)]
    top = 24
    for text, scale, colour in title_lines:
        cells, tw, th = text_mask(text, scale)
        left = (w - tw) // 2
        for (cx, cy) in cells:
            for ox, oy, c in ((2, 2, (0.1, 0.1, 0.2)), (0, 0, colour)):
                px, py = left + cx + ox, top + cy + oy
                if 0 <= px < w and 0 <= py < h:
                    pixels[py][px] = c
        top += th + scale * 3
    return pixels


def cube_palette():
    """216 colours of a 6x6x6 cube and 40 greys."""
    palette = [(51 * r, 51 * g, 51 * b) for b in range(6) for g in range(6) for r in range(6)]
    palette += [(round(255 * i / 39),) * 3 for i in range(40)]
    return palette


def to_cube(pixels):
    rows = []
    for y, line in enumerate(pixels):
        out = bytearray()
        for x, (r, g, b) in enumerate(line):
            d = BAYER[y % 8][x % 8] / 64.0
            level = [min(5, int(c * 5 + d)) for c in (r, g, b)]
            out.append(level[0] + 6 * level[1] + 36 * level[2])
        rows.append(bytes(out))
    return rows


def to_mono(pixels):
    rows = []
    for y, line in enumerate(pixels):
        out = bytearray((len(line) + 7) // 8)
        for x, (r, g, b) in enumerate(line):
            grey = 0.3 * r + 0.59 * g + 0.11 * b
            if grey > (BAYER[y % 8][x % 8] + 0.5) / 64.0:
                out[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(out))
    return rows


def to_24(pixels):
    return [bytes(v for r, g, b in line for v in (round(255 * b), round(255 * g), round(255 * r))) for line in pixels]


def icon_image(size):
    """32-bit pixels (BGRA, bottom-up) and the AND mask of a sphere icon."""
    rows, mask_rows = [], []
    mask_stride = (size + 31) // 32 * 4
    for y in range(size):
        row, mask = bytearray(), bytearray(mask_stride)
        for x in range(size):
            # Four samples per pixel smooth the edge into the alpha channel.
            acc, cover = [0.0, 0.0, 0.0], 0
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    px = (x + sx) / size * 2 - 1
                    py = 1 - (y + sy) / size * 2
                    if px * px + py * py <= 0.92:
                        pz = -math.sqrt(max(0.0, 0.92 - px * px - py * py))
                        c = shade_sphere((px, py + 1.0, pz), (0.0, 0.0, 1.0))
                        acc = [a + v for a, v in zip(acc, c)]
                        cover += 1
            if cover:
                r, g, b = (a / cover for a in acc)
                row += bytes((round(255 * b), round(255 * g), round(255 * r), round(255 * cover / 4)))
            else:
                row += b"\0\0\0\0"
                mask[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    xor = b"".join(reversed(rows))
    andm = b"".join(reversed(mask_rows))
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
    return header + xor + andm


def ico_file(sizes):
    images = [icon_image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    return out + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    title = [("KELNA", 12, (1.0, 0.95, 0.6)), ("FOR WINDOWS", 4, (1.0, 1.0, 1.0))]
    picture = draw_picture(640, 480, title)
    files = {
        "klengine.ico": ico_file([32, 16]),
        "splash.bmp": bmp_file(640, 480, 8, cube_palette(), to_cube(picture)),
        "splash_mono.bmp": bmp_file(640, 480, 1, [(0, 0, 0), (255, 255, 255)], to_mono(picture)),
    }
    banner = [[(1.0, 1.0, 1.0)] * 315 for _ in range(21)]
    cells, tw, th = text_mask("NO PICTURE TO SHOW", 2)
    for (cx, cy) in cells:
        banner[(21 - th) // 2 + cy][(315 - tw) // 2 + cx] = (0.2, 0.2, 0.45)
    files["no_picture.bmp"] = bmp_file(315, 21, 24, [], to_24(banner))
    for name, data in files.items():
        path = os.path.join(folder, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
