"""Reads the golden register list export back with the csv module: ASCII,
CR LF after every line, two comment lines, then five fields per register."""
import csv
import io
import sys
from pathlib import Path

data = Path(sys.argv[1]).read_bytes()
text = data.decode("ascii")
assert data.endswith(b"\r\n")
assert data.count(b"\n") == data.count(b"\r\n"), "bare LF"
rows = list(csv.reader(io.StringIO(text, newline="")))
assert rows[0] == ["// Register content of slave 3 (EA=0x100102AB0C01)"], rows[0]
assert rows[1] == ["// Address", " CW Write", " CW Read", " BRA Write", " BRA Read"], rows[1]
registers = rows[2:]
assert all(len(r) == 5 for r in registers), registers
for r in registers:
    assert r[0].startswith("0x") and len(r[0]) >= 6, r
    int(r[0], 16)
    for field in r[1:]:
        assert field == "" or (field.startswith("0x") and len(field) == 4), r
assert ["0x0040", "0x1F", "0x1F", "", "0x03"] in registers, registers
print("register_list.csv: %d registers" % len(registers))
