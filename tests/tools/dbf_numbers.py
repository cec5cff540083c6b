#!/usr/bin/env python3
"""Writes a dBASE table of numbers at and past the 16- and 32-bit limits.

    dbf_numbers.py dbf TABLE.dbf     written by python-dbf, then some fields
                                     rewritten in forms it does not write
    dbf_numbers.py gdal FOLDER       written by GDAL's ogr2ogr (FOLDER/numbers.dbf)

Columns: S N(6,0) and I N(11,0) (the 16- and 32-bit kinds), D N(10,2), and a
wide whole column W (python-dbf: N(19,0), GDAL: N(20,0)); python-dbf adds F F(12,3).
"""
import os
import subprocess
import sys

ROWS = [
    # S        I             D          W
    (32767, 2147483647, 99999.99, 123456789012345678),
    (32768, 2147483648, -9999.5, -922337203685477580),
    (-32768, -2147483648, 0, 4294967296),
    (-32769, -2147483649, 100000, 100000),
    (72226, 4294967296, 0.01, -1),
    (999999, 99999999999, -0.5, 0),
    (-99999, -9999999999, -99999.99, 2147483648),
    (None, None, None, None),
]
FLOATS = [1234567.125, -0.25, 100000, 1e5, None, 12.5, 3, None]

# Fields rewritten after python-dbf: (record, field, stored text), as other writers leave them.
REWRITTEN = [
    (6, "S", "72226 "),        # left-aligned, trailing spaces
    (6, "I", "2147483648 "),
    (7, "S", "******"),         # a number too wide for its column
    (7, "I", "*" * 11),
    (7, "D", "  1.5e5   "),     # an exponent
    (7, "F", "  100000    "),
]


def write_dbf(path):
    import dbf
    table = dbf.Table(path, "S N(6,0); I N(11,0); D N(10,2); W N(19,0); F F(12,3)",
                      dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for row, f in zip(ROWS, FLOATS):
        table.append(row + (f,))
    table.close()
    widths = {"S": 6, "I": 11, "D": 10, "W": 19, "F": 12}
    offsets, at = {}, 1
    for name in "SIDWF":
        offsets[name] = at
        at += widths[name]
    with open(path, "r+b") as f:
        head = f.read(12)
        header, record = int.from_bytes(head[8:10], "little"), int.from_bytes(head[10:12], "little")
        for n, name, text in REWRITTEN:
            f.seek(header + (n - 1) * record + offsets[name])
            f.write(text.ljust(widths[name]).encode("ascii"))


def write_gdal(folder):
    os.makedirs(folder, exist_ok=True)
    csv = os.path.join(folder, "numbers.csv")
    with open(csv, "w") as f:
        f.write("S,I,D,W\n")
        for row in ROWS + [(32767, 2147483647, 1, 9223372036854775807),
                           (-32768, -2147483648, -1, -9223372036854775808)]:
            f.write(",".join("" if v is None else str(v) for v in row) + "\n")
    with open(os.path.join(folder, "numbers.csvt"), "w") as f:
        f.write('"Integer(6)","Integer64(11)","Real(10.2)","Integer64(20)"\n')
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", os.path.join(folder, "out"), csv],
                   check=True, capture_output=True)
    os.replace(os.path.join(folder, "out", "numbers.dbf"), os.path.join(folder, "numbers.dbf"))


if __name__ == "__main__":
    if sys.argv[1] == "dbf":
        write_dbf(sys.argv[2])
    else:
        write_gdal(sys.argv[2])
