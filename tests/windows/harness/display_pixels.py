#!/usr/bin/env python3
"""Compares a screenshot of the render window with the image the engine rendered.

  display_pixels.py same SHOT IMAGE [X1 Y1 X2 Y2]
      the screenshot shows the image's pixels exactly (24-bit display); with a region, only
      the pixels inside it (inclusive), and black outside
  display_pixels.py cube SHOT IMAGE
      the screenshot shows each pixel of the image reduced to the 6x6x6 colour cube by the
      8x8 ordered dither (8-bit display): level v / 51, plus one when the threshold of the
      pixel lies below v mod 51, shown as 51 x level
  display_pixels.py region-text X1 Y1 X2 Y2 WIDTH HEIGHT
      prints the region options that render exactly those pixels

Pictures are read with ImageMagick's convert.  Exit 0 when they agree, 1 with the first
differences listed.
"""
import subprocess
import sys


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True).stdout
    w, h = (int(v) for v in size.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return w, h, [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def bayer8():
    m = [[0]]
    while len(m) < 8:
        n = len(m)
        m = [[4 * m[r % n][c % n] + [[0, 2], [3, 1]][r // n][c // n] for c in range(2 * n)] for r in range(2 * n)]
    return m


THRESHOLD = [[v * 51 // 64 for v in row] for row in bayer8()]


def cube(value, x, y):
    level = value // 51 + (1 if THRESHOLD[y % 8][x % 8] < value % 51 else 0)
    return 51 * level


def compare(shot, image, expected_of):
    sw, sh, s = pixels(shot)
    iw, ih, i = pixels(image)
    if (sw, sh) != (iw, ih):
        print("screenshot %dx%d, image %dx%d" % (sw, sh, iw, ih))
        return 1
    bad = []
    for y in range(ih):
        for x in range(iw):
            want = expected_of(x, y, i[y * iw + x])
            got = s[y * iw + x]
            if got != want:
                bad.append("(%d,%d): shown %s, expected %s (image %s)" % (x, y, got, want, i[y * iw + x]))
    if bad:
        print("%d of %d pixels differ:" % (len(bad), iw * ih))
        print("\n".join(bad[:10]))
        return 1
    return 0


def main():
    a = sys.argv[1:]
    if a and a[0] == "same" and len(a) in (3, 7):
        region = [int(v) for v in a[3:]] if len(a) == 7 else None

        def expected(x, y, p):
            if region and not (region[0] <= x <= region[2] and region[1] <= y <= region[3]):
                return (0, 0, 0)
            return p

        return compare(a[1], a[2], expected)
    if a and a[0] == "cube" and len(a) == 3:
        return compare(a[1], a[2], lambda x, y, p: tuple(cube(v, x, y) for v in p))
    if a and a[0] == "region-text" and len(a) == 7:
        x1, y1, x2, y2, w, h = (int(v) for v in a[1:])
        print(" +sc%f +sr%f +ec%f +er%f" % ((x1 + 1.5) / w, (y1 + 1.5) / h, min(1.0, (x2 + 1.5) / w),
                                            min(1.0, (y2 + 1.5) / h)))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
