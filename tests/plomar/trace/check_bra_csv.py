"""Reads the golden BRA block export back with the csv module: ASCII, CR LF
after every line, and block groups of three lines (idle, reserved) or of
twelve plus one per data byte (active) ending with "End of Block"."""
import csv
import io
import sys
from pathlib import Path

data = Path(sys.argv[1]).read_bytes()
data.decode("ascii")
assert data.endswith(b"\r\n")
assert data.count(b"\n") == data.count(b"\r\n"), "bare LF"
rows = list(csv.reader(io.StringIO(data.decode("ascii"), newline="")))
blocks = []
for row in rows:
    if row[0] == "Block":
        blocks.append([row])
    else:
        blocks[-1].append(row)
assert len(blocks) == 3, blocks
for n, block in enumerate(blocks, 1):
    assert block[0] == ["Block", str(n), "3"], block[0]
    assert block[1][0] == "Frame" and block[1][1].isdigit(), block[1]
    kind = block[2]
    assert kind[0] == "Header Type", kind
    if kind[1] != "3":
        assert len(block) == 3, block
        continue
    data_lines = [r for r in block if r[0].startswith("Data Byte ")]
    assert len(block) == 12 + len(data_lines), block
    assert block[-1] == ["End of Block"], block[-1]
    assert block[6][0] == "Start Address" and len(block[6][1]) == 10, block[6]
    for r in block:
        if r[0] in ("Header CRC", "Data CRC"):
            assert r[2] in ("Valid", "Invalid"), r
            assert len(r) == (3 if r[2] == "Valid" else 4), r
        if r[0] in ("Header Response", "Footer Response"):
            assert len(r) == 5 and all(f in ("0", "1") for f in r[2:]), r
assert [b[2][2] for b in blocks] == ["Idle", "Reserved", "Active"]
assert blocks[2][7] == ["Header CRC", "0x3A", "Invalid", "0x9D"], blocks[2][7]
print("bra_blocks.csv: %d blocks" % len(blocks))
