#!/usr/bin/env python3
"""Writes port_ssp_reference.inc: for a spread of sample intervals and frame
shape codes, the number of frames after which the port's samples start again
at the same bit of the frame, computed with math.gcd and math.lcm."""
import math

ROWS = [48, 50, 60, 64, 75, 80, 125, 147, 96, 100, 120, 128, 150, 160, 250, 48,
        192, 200, 240, 256, 72, 144, 90, 180]
INTERVALS = [1, 2, 3, 7, 48, 64, 96, 100, 250, 1000, 4095, 65536]
ROW_CODES = range(0, 26)  # 24 and 25 have no row count of their own: 48
COLUMN_CODES = [0, 3, 7]


def rows(code):
    return ROWS[code] if 0 <= code < len(ROWS) else 48


lines = []
for r in ROW_CODES:
    for c in COLUMN_CODES:
        bits = rows(r) * 2 * (c + 1)
        for n in INTERVALS:
            frames = math.lcm(bits, n) // bits
            assert frames == n // math.gcd(bits, n)
            lines.append(f"    {{{n}, {r * 8 + c}, {frames}}},")
with open("port_ssp_reference.inc", "w") as out:
    out.write("// Written by port_ssp_reference.py: interval, frame-shape code, frames\n")
    out.write("// (lcm(rows x columns, interval) / (rows x columns)).\n")
    out.write("\n".join(lines) + "\n")
