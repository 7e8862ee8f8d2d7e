#!/usr/bin/env python3
"""Writes loop_ratio_reference.inc: for a few stream-set frame rates, a digest
of the loop ratio of every half-hertz tone from 0.5 Hz to 48 kHz, found by
brute force with exact rational numbers: every loop length N around
floor(Ffr / Fwf) and every M that N frames could hold."""
from fractions import Fraction

SETS = [(12288000, 64, 8), (11289600, 64, 8), (12288000, 50, 4), (11289600, 125, 16), (7680000, 48, 2)]
TONES = [Fraction(k, 2) for k in range(1, 96001)]


def ratio(a, b):
    d = max(1, int(b / a))  # floor of an exact quotient
    for n in range(max(1, d - 5), d + 6):
        # Every M from 1 to one period more than N frames hold.
        for m in range(1, int(n * a / b) + 2):
            if Fraction(m) * b / n == a:
                return 0 if n > 65535 or m > 65535 else m * 65536 + n
    return 0


def fnv(values):
    h = 0xCBF29CE484222325
    for v in values:
        for k in range(4):
            h ^= (v >> (8 * k)) & 0xFF
            h = (h * 0x100000001B3) % (1 << 64)
    return h


rows = []
for clock, r, c in SETS:
    b = Fraction(2 * clock, r * c)
    results = [ratio(a, b) for a in TONES]
    found = sum(1 for v in results if v)
    rows.append(f"    {{{clock}, {r}, {c}, {found}, 0x{fnv(results):016X}u}},")
with open("loop_ratio_reference.inc", "w") as out:
    out.write("// Written by loop_ratio_reference.py: clock Hz, rows, columns, half-hertz\n")
    out.write("// tones with a ratio, FNV-1a digest of the 96000 packed results.\n")
    out.write("\n".join(rows) + "\n")
