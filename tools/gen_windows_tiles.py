#!/usr/bin/env python3
"""Draws the five built-in backgrounds of the Windows program's message window: seamless
64x64 tiles dark enough for white text (blue rock, black marble, grey rock and two woods).

Usage: gen_windows_tiles.py OUTPUT_FOLDER
Writes tile0.bmp .. tile4.bmp (24 bits).
"""
import math
import os
import struct
import sys

SIZE = 64


def lattice(ix, iy, period, seed):
    """A pseudo-random value in 0..1 for a lattice point; the lattice repeats with the period."""
    ix %= period
    iy %= period
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, period, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = lattice(ix, iy, period, seed)
    b = lattice(ix + 1, iy, period, seed)
    c = lattice(ix, iy + 1, period, seed)
    d = lattice(ix + 1, iy + 1, period, seed)
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy


def turbulence(x, y, seed, octaves=4):
    """Noise over the tile in 0..1, seamless: each octave's lattice period divides the tile."""
    total, weight, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        period = 4 << o
        total += weight * value_noise(x * period / SIZE, y * period / SIZE, period, seed + o)
        norm += weight
        weight *= 0.5
    return total / norm


def rock(x, y, seed, base, spread):
    t = turbulence(x, y, seed)
    return tuple(min(1.0, max(0.0, b + spread * (t - 0.5) * 2)) for b in base)


def marble(x, y, seed):
    t = turbulence(x, y, seed)
    v = abs(math.sin(2 * math.pi * (x / SIZE + y / SIZE) + 6.0 * t))
    vein = max(0.0, 1.0 - v * 6.0)
    g = 0.05 + 0.05 * t + 0.45 * vein
    return (g, g, g * 1.05)


def wood(x, y, seed, light, dark):
    t = turbulence(x, y, seed, 3)
    # Rings across the tile, twice, disturbed by the noise; seamless along both sides.
    r = 0.5 + 0.5 * math.sin(2 * math.pi * (2 * y / SIZE + 0.6 * t) + 0.8 * math.sin(2 * math.pi * x / SIZE))
    return tuple(d + (l - d) * r for l, d in zip(light, dark))


TILES = [
    lambda x, y: rock(x, y, 11, (0.12, 0.18, 0.34), 0.12),
    lambda x, y: marble(x, y, 23),
    lambda x, y: rock(x, y, 37, (0.25, 0.25, 0.26), 0.13),
    lambda x, y: wood(x, y, 41, (0.42, 0.26, 0.12), (0.22, 0.12, 0.05)),
    lambda x, y: wood(x, y, 53, (0.32, 0.18, 0.10), (0.14, 0.07, 0.04)),
]


def bmp_24(pixels):
    stride = (SIZE * 3 + 3) // 4 * 4
    rows = []
    for line in reversed(pixels):
        row = bytes(v for r, g, b in line for v in (round(255 * b), round(255 * g), round(255 * r)))
        rows.append(row.ljust(stride, b"\0"))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for n, colour in enumerate(TILES):
        pixels = [[colour(x, y) for x in range(SIZE)] for y in range(SIZE)]
        path = os.path.join(folder, "tile%d.bmp" % n)
        with open(path + ".tmp", "wb") as f:
            f.write(bmp_24(pixels))
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
