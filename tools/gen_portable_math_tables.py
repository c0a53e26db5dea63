#!/usr/bin/env python3
"""Prints the constants and tables of src/core/portable_math.cpp.

Run at development time only (needs mpmath); the output is pasted into the source, so the
build needs no Python.  Every value is derived here from its mathematical definition.
"""
import math
from mpmath import mp, mpf, pi, log, atan, sqrt

mp.prec = 1500


def hexd(v):
    return float(v).hex()


def dd(v):
    hi = float(v)
    lo = float(v - mpf(hi))
    return hi, lo


def round_bits(v, bits):
    """v rounded to a double with at most `bits` significant bits."""
    m, e = math.frexp(float(v))
    e_v = int(mp.floor(mp.log(abs(v), 2))) + 1
    scale = mpf(2) ** (bits - e_v)
    return float(mp.nint(v * scale) / scale)


print("// pi/2, pi, and pi/4 as double-double pairs")
for name, v in (("PIO2", pi / 2), ("PI", pi), ("PIO4", pi / 4), ("THREEPIO4", 3 * pi / 4)):
    hi, lo = dd(v)
    print(f"constexpr double {name}_HI = {hexd(hi)}, {name}_LO = {hexd(lo)};")

print("// pi/2 in three parts for the reduction of moderate arguments: 33 + 33 + 53 bits")
p1 = round_bits(pi / 2, 33)
p2 = round_bits(pi / 2 - p1, 33)
p3 = float(pi / 2 - p1 - p2)
print(f"constexpr double PIO2_1 = {hexd(p1)}, PIO2_2 = {hexd(p2)}, PIO2_3 = {hexd(p3)};")
print(f"constexpr double TWO_OVER_PI = {hexd(2 / pi)};")

print("// ln 2 split so that k * LN2_HI is exact for |k| < 2048, and 1/ln 2, 1/ln 10")
l1 = round_bits(log(2), 42)
print(f"constexpr double LN2_HI = {hexd(l1)}, LN2_LO = {hexd(log(2) - l1)};")
hi, lo = dd(log(2))
print(f"constexpr double LN2_DD_HI = {hexd(hi)}, LN2_DD_LO = {hexd(lo)};")
hi, lo = dd(1 / log(2))
print(f"constexpr double INV_LN2_HI = {hexd(hi)}, INV_LN2_LO = {hexd(lo)};")
hi, lo = dd(1 / log(10))
print(f"constexpr double INV_LN10_HI = {hexd(hi)}, INV_LN10_LO = {hexd(lo)};")
print(f"constexpr double SQRT2 = {hexd(sqrt(2))};")

print("// bits of 2/pi, 32 at a time from the binary point on")
v = 2 / pi
limbs = []
for i in range(42):
    v *= 2 ** 32
    d = int(mp.floor(v))
    limbs.append(d)
    v -= d
for i in range(0, len(limbs), 6):
    print("    " + ", ".join(f"0x{d:08x}u" for d in limbs[i:i + 6]) + ",")

print("// log table: for j = 91..181, r = nearest double to 128/j, and -log(r) as hi, lo")
for j in range(91, 182):
    r = float(mpf(128) / j)
    hi, lo = dd(-log(mpf(r)))
    print(f"    {{{hexd(r)}, {hexd(hi)}, {hexd(lo)}}},")

print("// atan(j/16), j = 0..16, as hi, lo")
for j in range(17):
    hi, lo = dd(atan(mpf(j) / 16))
    print(f"    {{{hexd(hi)}, {hexd(lo)}}},")

print("// Taylor coefficients")
fact = [mpf(1)]
for n in range(1, 30):
    fact.append(fact[-1] * n)
print("exp Q (1/3! .. 1/14!):", ", ".join(hexd(1 / fact[n]) for n in range(3, 15)))
print("sin (-1/3!, 1/5!, ..):", ", ".join(hexd((-1) ** k / fact[2 * k + 1]) for k in range(1, 10)))
print("cos (1/4!, -1/6!, ..):", ", ".join(hexd((-1) ** k / fact[2 * k]) for k in range(2, 11)))
print("atan (-1/3, 1/5, ..):", ", ".join(hexd(mpf((-1) ** k) / (2 * k + 1)) for k in range(1, 7)))
print("log1p (1/3, -1/4, .. 1/11):", ", ".join(hexd(mpf((-1) ** (n + 1)) / n) for n in range(3, 12)))
hi, lo = dd(mpf(1) / 3)
print(f"constexpr double THIRD = {hexd(hi)};")
for rem in range(3):
    hi, lo = dd(mpf(2) ** (mpf(rem) / 3))
    print(f"cbrt 2^{rem}/3: {{{hexd(hi)}, {hexd(lo)}}}")

print("// exp: 64/ln2, ln2/64 split with a 36-bit leading part, and 2^(j/64) for j = 0..63")
l = log(2) / 64
lh = round_bits(l, 36)
print(f"constexpr double INV_LN2_64 = {hexd(64 / log(2))};")
print(f"constexpr double LN2_64_HI = {hexd(lh)}, LN2_64_LO = {hexd(l - lh)};")
for j in range(64):
    hi, lo = dd(mpf(2) ** (mpf(j) / 64))
    print(f"    {{{hexd(hi)}, {hexd(lo)}}},")
print("exp small (1/3!, 1/4!, 1/5!, 1/6!):", ", ".join(hexd(1 / fact[n]) for n in range(3, 7)))
