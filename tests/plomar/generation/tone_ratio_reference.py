#!/usr/bin/env python3
"""Writes tone_ratio_reference.inc: for each frame rate (bus clock x frame
shape), a digest of the loop ratio of every whole tone from 1 Hz to 48 kHz,
found by an exact search over the same loop lengths with rational numbers."""
from fractions import Fraction

CLOCKS_HZ = [12288000, 11289600, 7680000, 8400000, 9600000, 12000000, 12500000, 13000000, 13500000]
SHAPES = [(48, 2), (64, 8), (50, 4), (125, 16), (256, 16)]
TONES = range(1, 48001)


def ratio(a, b):
    d = max(1, int(b / a))  # floor of an exact quotient
    for i in range(max(1, d - 5), d + 6):
        m = Fraction(a * i) / b
        if m.denominator == 1 and m >= 1:
            return 0 if i > 65535 or m > 65535 else int(m) * 65536 + i
    return 0


def fnv(values):
    h = 0xCBF29CE484222325
    for v in values:
        for k in range(4):
            h ^= (v >> (8 * k)) & 0xFF
            h = (h * 0x100000001B3) % (1 << 64)
    return h


rows = []
for clock in CLOCKS_HZ:
    for r, c in SHAPES:
        b = Fraction(2 * clock, r * c)
        results = [ratio(a, b) for a in TONES]
        found = sum(1 for v in results if v)
        rows.append(f"    {{{clock}, {r}, {c}, {found}, 0x{fnv(results):016X}u}},")
with open("tone_ratio_reference.inc", "w") as out:
    out.write("// Written by tone_ratio_reference.py: clock Hz, rows, columns, tones with a\n")
    out.write("// ratio, FNV-1a digest of the 48000 packed results (little-endian bytes).\n")
    out.write("\n".join(rows) + "\n")
