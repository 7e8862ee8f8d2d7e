#!/usr/bin/env python3
"""Writes the .ktr files that the trace load tests read.

  make_ktr_fixtures.py FOLDER

The records are packed here from the file layout alone, so that the reader is
checked against bytes that none of our C++ code produced:

  head, 40 bytes, numbers little-endian except the control word:
    0 type (2 = frame record)   1 kind (2 = one lane, 36 = seven lanes)
    2 columns                   3 a writer's byte the reader ignores
    4 rows (u32)                8 n, slot bytes after the head (u32)
   12 milliseconds (u32)       16 nanoseconds within the millisecond (u32)
   20 three u32 words the reader ignores
   32 control word, 6 bytes, most significant first
   38 GPI byte                 39 check flags (bit 0 parity, 1 dynamic sync,
                                  2 static sync)
  then n slot bytes, row by row: byte r * columns + c is row r, column c.
"""
import os
import struct
import sys

HEAD = struct.Struct('<BBBBIIIIIII')  # type .. the three ignored words: 32 bytes
TAIL = struct.Struct('<BB')           # GPI, check flags


def record(type_=2, kind=2, columns=2, rows=48, slots=b'', n=None, ms=0, ns=0,
           cw=0, gpi=0, checks=0):
    slots = bytes(slots)
    if n is None:
        n = len(slots)
    head = HEAD.pack(type_, kind, columns, 0xA7, rows, n, ms, ns,
                     0xDEADBEEF, 0x01020304, 0xFFFFFFFF)
    head += struct.pack('>HI', cw >> 32, cw & 0xFFFFFFFF)  # 48 bits, high first
    head += TAIL.pack(gpi, checks)
    assert len(head) == 40
    return head + slots


def control_word(code, dev=0, reg=0, data=0, parity=0, ssync=0xB1):
    """A READ or WRITE control word: opcode in bits 46-44, device 43-40,
    register 39-24, static sync 23-16, data 14-7, parity bit 2."""
    return (code << 44) | (dev << 40) | (reg << 24) | (ssync << 16) | (data << 7) | (parity << 2)


def frames(count):
    """count frames of 48 x 2, one per 20 us, register address = index."""
    out = []
    for i in range(count):
        t = i * 20000
        out.append(record(ms=t // 1000000, ns=t % 1000000,
                          cw=control_word(3, dev=1, reg=i), slots=bytes(96)))
    return out


def one_lane():
    # 48 x 16: rows 0, 5 and 47 carry one set slot each; any non-zero byte is a 1.
    slots = bytearray(48 * 16)
    slots[0 * 16 + 0] = 1
    slots[5 * 16 + 15] = 7
    slots[47 * 16 + 3] = 0x80
    first = record(columns=16, rows=48, ms=3, ns=250, cw=0xB12345ABCDEF,
                   gpi=0xA5, checks=0x07, slots=slots)
    # 62,500 ns later: 768 slots in that time is a 6,144,000 Hz bus clock.
    second = record(columns=16, rows=48, ms=3, ns=250 + 62500, cw=0xB12345ABCDEF,
                    gpi=0, checks=0x02, slots=slots)
    return first + second


def seven_lane():
    slots = bytearray(96)
    slots[5 * 2 + 1] = 1 << 3               # lane 3, row 5, column 1
    slots[5 * 2 + 0] = (1 << 3) | (1 << 0)  # lanes 0 and 3, row 5, column 0
    slots[47 * 2 + 1] = 1 << 6              # lane 6, row 47, column 1
    return frames(1)[0] + record(kind=36, columns=2, rows=48, slots=slots)


def skipped_kinds():
    # Every kind but the two frame kinds, between frames 0 and 1. Their shapes
    # are never checked; kind 11 is longer than any frame may be.
    f = frames(3)
    out = f[0]
    for kind in range(256):
        if kind in (2, 36):
            continue
        size = 5000 if kind == 11 else kind % 13
        out += record(kind=kind, rows=1000, columns=99, ms=kind, cw=kind,
                      slots=bytes([0xFF]) * size)
    return out + f[1] + f[2]


def type3_after_ten():
    f = frames(12)
    f[10] = bytearray(f[10])
    f[10][0] = 3
    return b''.join(bytes(r) for r in f)


def short_records():
    ones = record(slots=bytes([1]) * 96)
    return {
        'short_n.ktr': ones + record(rows=48, columns=2, slots=bytes([1]) * 10),  # rows 0-4
        'n_zero.ktr': ones + record(rows=48, columns=2, slots=b''),
    }


def damaged():
    """Five good frames, then a record the reader cannot take; a good frame
    after it (unless the damage is the end of the file) must not be reached."""
    good = b''.join(frames(5))
    after = frames(1)[0]
    plain = bytes(96)
    bad = {
        'damaged_n5000.ktr': record(slots=bytes([1]) * 5000) + after,
        'damaged_rows0.ktr': record(rows=0, slots=plain) + after,
        'damaged_rows257.ktr': record(rows=257, slots=plain) + after,
        'damaged_rows_past_16_bits.ktr': record(rows=0x10030, slots=plain) + after,
        'damaged_columns0.ktr': record(columns=0, slots=plain) + after,
        'damaged_columns17.ktr': record(columns=17, slots=plain) + after,
        'cut_head.ktr': frames(1)[0][:25],
        'cut_slots.ktr': frames(1)[0][:40 + 50],
        'cut_skipped.ktr': record(kind=11, n=100000, slots=bytes(10)),
    }
    return {name: good + tail for name, tail in bad.items()}


def not_traces():
    older = bytearray(b''.join(frames(2)))
    older[0] = 1  # the older 28-byte head form starts with 0 or 1
    return {
        'viewer.ktr': b'KVW1 viewer settings and more text than a head',
        'older_head.ktr': bytes(older),
        'first_head_cut.ktr': frames(1)[0][:39],
        'one_byte.ktr': b'\x02',
    }


def extract_cw():
    # The control word in column 0 of rows 0-47, row 0 holding bit 47; the
    # head's word, GPI and parity flag must be ignored.
    want = control_word(2, dev=4, reg=0x1234, data=0x5A, parity=1)
    slots = bytearray(96)
    for j in range(48):
        slots[j * 2] = (want >> (47 - j)) & 1
        slots[j * 2 + 1] = 1  # column 1 is not read
    frame = record(cw=0xFFFFFFFFFFFF, gpi=0x55, checks=0x07, slots=slots)
    small = record(rows=46, columns=2, slots=bytes(92))  # too few rows for a word
    return {'extract_cw.ktr': frame, 'extract_cw_small.ktr': frame + small}


def fixtures():
    files = {
        'one_lane.ktr': one_lane(),
        'seven_lane.ktr': seven_lane(),
        'skipped_kinds.ktr': skipped_kinds(),
        'only_skipped.ktr': record(kind=6) * 2,
        'type3_after_ten.ktr': type3_after_ten(),
        'empty.ktr': b'',
    }
    for group in (short_records(), damaged(), not_traces(), extract_cw()):
        files.update(group)
    return files


def main(argv):
    if len(argv) != 2:
        sys.exit('usage: make_ktr_fixtures.py FOLDER')
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    files = fixtures()
    for name, data in sorted(files.items()):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
    print('%d files in %s' % (len(files), folder))


if __name__ == '__main__':
    main(sys.argv)
