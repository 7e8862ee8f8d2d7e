#!/usr/bin/env python3
"""Writes string_value_reference.inc: hexadecimal and decimal number texts
with the values Python's int() gives them, as the cell value reader must read
them. Hexadecimal: the digits after the first x; a value past 64 bits reads
as 2**63. Decimal: the signed 64-bit value in two's complement."""
import random

rng = random.Random(35)
cases = []
for length in list(range(1, 25)) * 3:
    digits = "".join(rng.choice("0123456789abcdefABCDEF") for _ in range(length))
    if rng.random() < 0.3:
        digits = "0" * rng.randint(1, 12) + digits  # leading zeros are harmless
    prefix = rng.choice(["0x", "x", "12x", "0x"])
    value = int(digits, 16)
    cases.append((prefix + digits, value if value < 2**64 else 2**63))
for _ in range(40):
    value = rng.randint(-2**63, 2**63 - 1) >> rng.randint(0, 62)
    cases.append((str(value), value % 2**64))
cases.append((str(2**63 - 1), 2**63 - 1))
cases.append((str(-2**63), 2**63))

with open("string_value_reference.inc", "w", newline="\n") as f:
    f.write("// Written by string_value_reference.py: text, value by Python's int().\n")
    for text, value in cases:
        f.write('    {"%s", 0x%016XULL},\n' % (text, value))
