#!/usr/bin/env python3
"""Draws the icon and the bitmaps of the Windows program: a shaded sphere over a checkered
floor for the splash screen, the same sphere for the icon, the banner the render window
shows when it has no picture, the toolbar buttons, the rebar's background and the frames of the
render animation.

Usage: gen_windows_art.py OUTPUT_FOLDER
Writes klengine.ico, splash.bmp (640x480, 256 colours), splash_mono.bmp (640x480, two
colours), no_picture.bmp (315x21, 24 bits), button_*.bmp (38x21 and 14x14, 24 bits, the
background in the toolbar's mask colour), band.bmp, animation.bmp (120 wide, 42 rows a
frame, 256 colours) and animation_16.bmp (the same in 16 colours).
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
    "?": ["01110", "10001", "00001", "00010", "00100", "00000", "00100"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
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


# The 16 colours of the standard VGA palette: buttons drawn in them keep their colours in the
# toolbar's 16-colour image list.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
       (0, 255, 255), (255, 255, 255)]
BLACK, DARK_RED, DARK_GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = VGA


class Canvas:
    """A small picture in 8-bit RGB, drawn with a few primitives."""

    def __init__(self, w, h, background):
        self.w, self.h = w, h
        self.px = [[background] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def disc(self, cx, cy, r, c, ring=False):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy)
                if (r - 1.2 <= d <= r) if ring else d <= r:
                    self.put(x, y, c)

    def triangle(self, points, c):
        (ax, ay), (bx, by), (qx, qy) = points
        for y in range(self.h):
            for x in range(self.w):
                d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
                d2 = (x - qx) * (by - qy) - (bx - qx) * (y - qy)
                d3 = (x - ax) * (qy - ay) - (qx - ax) * (y - ay)
                if not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0)):
                    self.put(x, y, c)

    def text(self, x, y, text, c):
        cells, _, _ = text_mask(text, 1)
        for cx, cy in cells:
            self.put(x + cx, y + cy, c)

    def rows24(self):
        return [bytes(v for r, g, b in line for v in (b, g, r)) for line in self.px]


def page(c, x0, y0, x1, y1):
    c.fill(x0, y0, x1, y1, WHITE)
    c.frame(x0, y0, x1, y1, BLACK)
    for y in range(y0 + 3, y1 - 1, 2):
        c.fill(x0 + 2, y, x1 - 2, y, GREY)


def folder(c, x0, y0, x1, y1):
    c.fill(x0, y0 + 2, x1, y1, YELLOW)
    c.fill(x0, y0, x0 + 5, y0 + 2, YELLOW)
    c.frame(x0, y0 + 2, x1, y1, OLIVE)


def small_window(c, x0, y0, x1, y1):
    c.fill(x0, y0, x1, y1, WHITE)
    c.fill(x0, y0, x1, y0 + 2, NAVY)
    c.frame(x0, y0, x1, y1, BLACK)


MASK_MAIN = (255, 255, 156)
MASK_HELP = (0, 0, 156)


def main_button(draw):
    c = Canvas(38, 21, MASK_MAIN)
    draw(c)
    return c


def draw_new(c):
    page(c, 13, 2, 25, 18)
    c.fill(22, 2, 25, 5, MASK_MAIN)
    c.triangle([(22, 2), (22, 5), (25, 5)], SILVER)


def draw_open(c):
    folder(c, 10, 5, 27, 17)
    c.triangle([(13, 10), (30, 10), (27, 17)], OLIVE)


def draw_save(c):
    c.fill(11, 2, 27, 18, NAVY)
    c.fill(14, 3, 24, 9, WHITE)
    c.fill(15, 13, 23, 18, SILVER)
    c.fill(20, 14, 21, 17, NAVY)


def draw_queue(c):
    for i in range(3):
        page(c, 10 + 3 * i, 1 + 3 * i, 21 + 3 * i, 13 + 3 * i)


def draw_rerun(c):
    c.disc(19, 10, 8, DARK_GREEN, ring=True)
    c.disc(19, 10, 7, DARK_GREEN, ring=True)
    c.triangle([(24, 1), (30, 6), (23, 8)], DARK_GREEN)


def draw_show(c):
    small_window(c, 9, 2, 29, 18)
    c.disc(19, 11, 4, BLUE)
    c.disc(19, 11, 1.5, BLACK)


def draw_hide(c):
    small_window(c, 9, 2, 29, 18)
    for i in range(10):
        for t in (0, 1):
            c.put(14 + i + t, 6 + i, RED)
            c.put(24 - i + t, 6 + i, RED)


def draw_ini(c):
    page(c, 11, 2, 27, 18)
    c.text(13, 7, "INI", DARK_RED)


def draw_select_run(c):
    folder(c, 5, 6, 19, 17)
    c.triangle([(22, 4), (22, 16), (32, 10)], GREEN)
    c.triangle([(22, 4), (22, 16), (32, 10)], GREEN)


def draw_run(c):
    c.triangle([(13, 2), (13, 18), (27, 10)], GREEN)
    c.triangle([(13, 2), (13, 18), (13, 18)], DARK_GREEN)


def draw_stop(c):
    c.fill(12, 3, 26, 17, RED)
    c.frame(12, 3, 26, 17, DARK_RED)


def draw_pause(c):
    c.fill(12, 3, 16, 17, BLUE)
    c.fill(22, 3, 26, 17, BLUE)


def draw_tray(c):
    c.fill(5, 14, 33, 19, SILVER)
    c.frame(5, 14, 33, 19, GREY)
    small_window(c, 24, 15, 31, 18)
    c.triangle([(14, 2), (24, 2), (19, 11)], NAVY)


def help_button(draw):
    c = Canvas(14, 14, MASK_HELP)
    draw(c)
    return c


def draw_help(c):
    c.disc(6.5, 6.5, 6.5, YELLOW)
    c.text(5, 3, "?", BLACK)


def draw_scene_help(c):
    c.fill(1, 1, 12, 12, DARK_RED)
    c.fill(3, 2, 11, 11, WHITE)
    c.text(5, 3, "S", DARK_RED)


def draw_topic(c):
    c.disc(6.5, 6.5, 6.5, TEAL)
    c.text(4, 3, "i", WHITE)


def draw_web(c):
    c.disc(6.5, 6.5, 6.5, BLUE)
    c.disc(6.5, 6.5, 6.5, WHITE, ring=True)
    c.fill(0, 6, 13, 6, WHITE)
    c.fill(6, 0, 6, 13, WHITE)


def draw_competition(c):
    c.fill(3, 1, 10, 6, YELLOW)
    c.disc(6.5, 6, 3.5, YELLOW)
    c.fill(6, 8, 7, 10, OLIVE)
    c.fill(3, 11, 10, 12, OLIVE)


BUTTONS = {
    "button_new": (main_button, draw_new), "button_open": (main_button, draw_open),
    "button_save": (main_button, draw_save), "button_queue": (main_button, draw_queue),
    "button_rerun": (main_button, draw_rerun), "button_show": (main_button, draw_show),
    "button_hide": (main_button, draw_hide), "button_ini": (main_button, draw_ini),
    "button_select_run": (main_button, draw_select_run), "button_run": (main_button, draw_run),
    "button_stop": (main_button, draw_stop), "button_pause": (main_button, draw_pause),
    "button_tray": (main_button, draw_tray), "button_help": (help_button, draw_help),
    "button_scene_help": (help_button, draw_scene_help), "button_topic": (help_button, draw_topic),
    "button_web": (help_button, draw_web), "button_competition": (help_button, draw_competition),
}

ANIMATION_FRAMES = 8
ANIMATION_ROWS = 42


def hue(h):
    h = h % 1.0
    k = [(n + h * 6) % 6 for n in (5, 3, 1)]
    return tuple(1 - max(0.0, min(1.0, min(v, 4 - v))) for v in k)


def animation_frames():
    """Eight frames of a sphere circling over a band of colours that shifts with every frame,
    so that every row of each frame differs from the row of the next."""
    pixels = []
    for f in range(ANIMATION_FRAMES):
        angle = 2 * math.pi * f / ANIMATION_FRAMES
        sx, sy = 60 + 38 * math.cos(angle), 21 + 9 * math.sin(angle)
        for y in range(ANIMATION_ROWS):
            line = []
            for x in range(120):
                base = hue(f / ANIMATION_FRAMES + y / 84.0 + x / 480.0)
                c = tuple(0.25 + 0.5 * v for v in base)
                dx, dy = (x - sx) / 12.0, (y - sy) / 12.0
                if dx * dx + dy * dy <= 1:
                    dz = -math.sqrt(1 - dx * dx - dy * dy)
                    c = shade_sphere((dx, dy * -1 + 1.0, dz), (0.0, 0.0, 1.0))
                line.append(c)
            pixels.append(line)
    return pixels


def to_palette(pixels, palette):
    """Indices of the nearest palette colours, with an ordered dither."""
    rows = []
    for y, line in enumerate(pixels):
        out = bytearray()
        for x, (r, g, b) in enumerate(line):
            d = (BAYER[y % 8][x % 8] / 64.0 - 0.5) * 0.25
            target = tuple(255 * min(1.0, max(0.0, v + d)) for v in (r, g, b))
            out.append(min(range(len(palette)), key=lambda i: sum((p - t) ** 2 for p, t in zip(palette[i], target))))
        rows.append(bytes(out))
    return rows


def pack4(rows):
    return [bytes((r[i] << 4) | (r[i + 1] if i + 1 < len(r) else 0) for i in range(0, len(r), 2)) for r in rows]


def toolbar_art():
    files = {}
    for name, (make, draw) in BUTTONS.items():
        c = make(draw)
        files[name + ".bmp"] = bmp_file(c.w, c.h, 24, [], c.rows24())
    band = [[(0.80 + 0.06 * math.sin(y / 3.0), 0.80 + 0.06 * math.sin(y / 3.0), 0.84) for _ in range(8)] for y in range(64)]
    files["band.bmp"] = bmp_file(8, 64, 24, [], to_24(band))
    frames = animation_frames()
    files["animation.bmp"] = bmp_file(120, len(frames), 8, cube_palette(), to_cube(frames))
    files["animation_16.bmp"] = bmp_file(120, len(frames), 4, VGA, pack4(to_palette(frames, VGA)))
    return files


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
    files.update(toolbar_art())
    for name, data in files.items():
        path = os.path.join(folder, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
