#!/usr/bin/python3
"""Writes the PDM bits of a 1 kHz tone at -6 dBFS, 3.072 MHz, made by a
second-order sigma-delta modulator in numpy, as little-endian 32-bit words,
the earliest bit in bit 0."""
import sys

import numpy as np

RATE = 3_072_000
SECONDS = 0.05
t = np.arange(int(RATE * SECONDS)) / RATE
x = 0.5 * np.sin(2 * np.pi * 1000 * t)  # -6 dB of the +-1 full scale

bits = np.zeros(len(x), dtype=np.uint8)
i1 = i2 = 0.0
y = 0.0
for n, v in enumerate(x):
    i1 += v - y
    i2 += i1 - y
    y = 1.0 if i2 >= 0 else -1.0
    bits[n] = 1 if y > 0 else 0

bits = bits[: len(bits) // 32 * 32].reshape(-1, 32)
words = (bits.astype(np.uint64) << np.arange(32, dtype=np.uint64)).sum(axis=1).astype("<u4")
words.tofile(sys.argv[1])
