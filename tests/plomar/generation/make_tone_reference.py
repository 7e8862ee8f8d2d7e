#!/usr/bin/python3
"""Writes tone_reference.inc: 1,000 data-file lines of a 24-bit, 1 kHz,
-3 dBFS tone at 48 kHz, one channel, computed with numpy as the writer's
rule says: x = 10**(A/20) * sin(n * w), trunc(x * 2**31), upper 24 bits."""
import sys

import numpy as np

n = np.arange(1000, dtype=np.float64)
w = 6.283185307179586 * 1000.0 / 48000.0
x = 10 ** (-3.0 / 20) * np.sin(n * w)
v = np.trunc(x * 2**31).astype(np.int64) & 0xFFFFFF00
with open(sys.argv[1], "w") as f:
    f.write("// Made by make_tone_reference.py; do not edit.\n")
    f.write("constexpr const char* kToneReference[] = {\n")
    for word in v:
        f.write('  "%016X",\n' % (int(word) << 32))
    f.write("};\n")
