#!/usr/bin/python3
"""Writes lpf6_reference.inc: the PDM decimation filter run with
scipy.signal.lfilter, in extended precision, on 10^6 pseudo-random bits of each of 3 channels.

The bits come from a 64-bit LCG that the C++ test repeats. Both sections
start from rest and filter every bit from bit 0 on. Every 64th output of the second
section, from input 6 on, is a decimated sample; every 16th of those is kept.
"""
import sys

import numpy as np
from scipy import signal

B = [1.1102849272685203e-06, -6.082405527207514e-06, 1.438536263392034e-05,
     -1.8825463577271734e-05, 1.438536263392034e-05, -6.082405527207514e-06,
     1.1102849272685203e-06]
A = [1.0, -5.910948606578007, 14.560406487962437, -19.13191250692104,
     14.142791069780339, -5.576727423607548, 0.9163909803843129]

BITS = 1_000_000
CHANNELS = 3
KEEP_EVERY = 16
MASK = (1 << 64) - 1


def lcg_bits(count, channels):
    state = 0x9E3779B97F4A7C15
    out = np.zeros((count, channels), dtype=np.uint8)
    for n in range(count):
        for c in range(channels):
            state = (state * 6364136223846793005 + 1442695040888963407) & MASK
            out[n, c] = state >> 63
    return out


def decimate(bits):
    # The direct form amplifies rounding a great deal with poles this close to
    # 1: double precision drifts by about 1e-7, extended precision by 1e-10.
    b = np.array(B, dtype=np.longdouble)
    a = np.array(A, dtype=np.longdouble)
    x = np.where(bits != 0, 0.5, -0.5).astype(np.longdouble)
    y1 = signal.lfilter(b, a, x)
    y2 = signal.lfilter(b, a, y1)
    return y2[6::64]


def main(path):
    bits = lcg_bits(BITS, CHANNELS)
    with open(path, "w") as f:
        f.write("// Made by make_lpf6_reference.py; do not edit.\n")
        f.write(f"constexpr int kLpf6Bits = {BITS};\n")
        f.write(f"constexpr int kLpf6Channels = {CHANNELS};\n")
        f.write(f"constexpr int kLpf6KeepEvery = {KEEP_EVERY};\n")
        f.write("constexpr double kLpf6Reference[][3] = {\n")
        outs = [decimate(bits[:, c]) for c in range(CHANNELS)]
        for m in range(0, len(outs[0]), KEEP_EVERY):
            f.write("  {" + ", ".join(repr(float(o[m])) for o in outs) + "},\n")
        f.write("};\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "lpf6_reference.inc")
