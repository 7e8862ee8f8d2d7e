#!/usr/bin/python3
"""Writes capacity_reference.inc: random stream definitions and the bit slots
each frame of their repeat period holds, counted slot by slot."""
import math
import random
import sys


def owned(p, d):
    """True when block position p carries a bit of the stream."""
    channels = bin(d["enable"] & 0xFF).count("1")
    if channels == 0:
        return False
    flow = 2 if d["flow"] else 0
    if p < flow:
        return True
    q = p - flow
    if d["packing"]:
        unit = d["length"] + d["sub"]
        return q < unit * channels and q % unit < d["length"]
    return q < d["length"] * d["group"] * channels


def counts(d):
    slots = d["rows"] * d["cols"]
    interval = d["interval"]
    frames = interval // math.gcd(slots, interval)
    stop = abs(d["hstop"])
    per_frame = [0] * frames
    countdown = position = 0
    for slot in range(slots * frames):
        column = slot % d["cols"]
        if slot % interval == 0:
            countdown, position = d["offset"], 0
        if d["hstart"] > column or column > stop:
            continue
        if countdown > 0:
            countdown -= 1
            continue
        if owned(position, d):
            per_frame[slot // slots] += 1
        position += 1
    return per_frame


def main():
    rng = random.Random(4711)
    lines = ["// Written by make_capacity_reference.py: definitions and the slots of",
             "// each frame of their period, counted slot by slot.",
             "// rows, cols, interval, enable, length, group, packing, sub, flow, offset, hstart, hstop, {counts}"]
    kept = 0
    while kept < 30:
        d = dict(rows=rng.choice([48, 50, 60, 64]), cols=rng.choice([2, 4, 8, 16]),
                 interval=rng.randint(1, 60) * rng.choice([1, 8, 16, 32]), enable=rng.randint(0, 255), length=rng.randint(1, 32),
                 group=rng.randint(1, 4), packing=rng.randint(0, 1), sub=rng.randint(0, 8),
                 flow=rng.randint(0, 3) == 0, offset=rng.randint(0, 40), hstart=rng.randint(0, 6),
                 hstop=rng.randint(-15, 15))
        c = counts(d)
        if len(c) > 40:
            continue
        fields = [d["rows"], d["cols"], d["interval"], d["enable"], d["length"], d["group"], d["packing"],
                  d["sub"], int(d["flow"]), d["offset"], d["hstart"], d["hstop"]]
        kept += 1
        lines.append("{" + ", ".join(map(str, fields)) + ", {" + ", ".join(map(str, c)) + "}},")
    sys.stdout.write("\n".join(lines) + "\n")


main()
