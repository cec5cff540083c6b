#!/usr/bin/env python3
"""dBASE tables made and read by independent Python libraries.

    dbf_edit_oracle.py make TABLE.dbf   writes a dBASE III table with python-dbf
    dbf_edit_oracle.py read TABLE.dbf   prints what dbfread reads, as JSON

The table made: NAME C(12), QTY N(6,0), PRICE N(8,2), BORN D, OK L, BIG N(11,0),
text in code page 866, holding three records. The JSON read back:
{"stored": records the header counts, "live": [[values]...], "deleted": [[values]...]}
with dates as "YYYY-MM-DD" and blank values as null.
"""
import datetime
import json
import sys


def make(path):
    import dbf
    table = dbf.Table(path, "name C(12); qty N(6,0); price N(8,2); born D; ok L; big N(11,0)",
                      codepage="cp866", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    table.append(("Ana", 42, 3.5, dbf.Date(1999, 12, 31), True, 7))
    table.append(("Ион", -7, None, None, False, None))
    table.append(("Zoe", 0, 0.25, dbf.Date(2100, 1, 1), True, -2147483647))
    table.close()


def plain(value):
    if isinstance(value, datetime.date):
        return value.isoformat()
    return value


def read(path):
    import dbfread
    table = dbfread.DBF(path, encoding="cp866")
    rows = lambda records: [[plain(v) for v in r.values()] for r in records]
    print(json.dumps({"stored": table.header.numrecords, "live": rows(table),
                      "deleted": rows(table.deleted)}, ensure_ascii=False))


if __name__ == "__main__":
    {"make": make, "read": read}[sys.argv[1]](sys.argv[2])
