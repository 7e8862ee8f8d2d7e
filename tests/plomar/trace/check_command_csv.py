"""Reads the golden command list CSV files back with the csv module: ASCII
text, CR LF after every line, two comment lines, and data lines whose field
count is nine plus the pieces of the parameter text."""
import csv
import io
import sys
from pathlib import Path

# Fields of the parameter text by command name.
PARAMETER_FIELDS = {"PING": 15, "READ": 3, "WRITE": 3, "RSVD": 2, "???": 2}


def check(path: Path, title: str, err_mark: str) -> None:
    data = path.read_bytes()
    data.decode("ascii")
    assert data.endswith(b"\r\n"), path
    assert data.count(b"\n") == data.count(b"\r\n"), f"{path}: bare LF"
    assert b"\r" not in data.replace(b"\r\n", b""), f"{path}: bare CR"
    rows = list(csv.reader(io.StringIO(data.decode("ascii"), newline="")))
    assert rows[0][0] == f"// {title} /captures/fixture.ktr", rows[0]
    assert [f.strip() for f in rows[1]] == ["// Frame ID", "Time (ns)", "GPI", "Err", "SSP", "PREQ", "NAK", "ACK",
                                            "CMD", "Parameters"], rows[1]
    data_rows = rows[2:]
    assert data_rows, path
    for row in data_rows:
        assert len(row) == 9 + PARAMETER_FIELDS[row[8]], row
        assert row[0].isdigit(), row
        assert row[2].startswith("0x") and len(row[2]) == 4, row
        assert row[3] in ("", err_mark), row
    print(f"{path.name}: {len(data_rows)} data lines")


def main() -> int:
    folder = Path(sys.argv[1])
    check(folder / "filtered_command_list.csv", "Filtered Command list of the capture", "Err")
    check(folder / "full_command_list.csv", "Full Command list of the capture", "E")
    return 0


if __name__ == "__main__":
    sys.exit(main())
