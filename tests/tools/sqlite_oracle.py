#!/usr/bin/env python3
"""Compares a table of a SQLite database with `vexa-table dump --format json`.

    sqlite_oracle.py DB TABLE DUMP.json
    sqlite_oracle.py --tables DB        prints the database's table names in rowid order

Reads the database with Python's own sqlite3 module. Prints one line per
difference and exits 1 when there is any. The columns must be the dump's fields
in order, typed by kind (INTEGER, REAL, TEXT, BLOB); the rows, in rowid order,
the dump's records: NULL for null, 1/0 for true/false, numbers equal, text
equal, BLOB bytes equal to the dump's hexadecimal.
"""
import json
import sqlite3
import sys

TYPES = {"ftString": "TEXT", "ftDate": "TEXT", "ftTime": "TEXT", "ftDateTime": "TEXT",
         "ftSmallint": "INTEGER", "ftInteger": "INTEGER", "ftAutoInc": "INTEGER",
         "ftBoolean": "INTEGER", "ftFloat": "REAL", "ftCurrency": "REAL",
         "ftMemo": "TEXT"}  # a memo's content; blob kinds are BLOB


DBASE_FORMATS = ("dBASE3", "dBASE4", "dBASE5", "dBASE7")


def column_type(dump_format, field):
    """A dBASE number column without decimals holds whole numbers: INTEGER, whatever its kind."""
    if (dump_format in DBASE_FORMATS and field["kind"] in ("ftSmallint", "ftInteger", "ftFloat")
            and field["decimals"] == 0):
        return "INTEGER"
    return TYPES.get(field["kind"], "BLOB")


def expected(kind, value):
    if value is None:
        return None
    if kind == "ftBoolean":
        return 1 if value else 0
    if TYPES.get(kind, "BLOB") == "BLOB":
        return bytes.fromhex(value)
    return value


def main():
    if sys.argv[1] == "--tables":
        db = sqlite3.connect(sys.argv[2])
        for (name,) in db.execute("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid"):
            print(name)
        return
    db_path, table, dump_path = sys.argv[1:4]
    with open(dump_path, encoding="utf-8") as f:
        # Pairs, not dicts: a table may name two fields alike.
        dump = dict(json.load(f, object_pairs_hook=lambda pairs: pairs))
    dump["fields"] = [dict(f) for f in dump["fields"]]
    dump["records"] = [[v for _, v in dict(r)["values"]] for r in dump["records"]]
    db = sqlite3.connect(db_path)
    problems = []
    columns = db.execute('PRAGMA table_info("%s")' % table.replace('"', '""')).fetchall()
    fields = dump["fields"]
    got = [(c[1], c[2]) for c in columns]
    want = [(f["name"], column_type(dump["format"], f)) for f in fields]
    if [t for _, t in got] != [t for _, t in want]:
        problems.append("columns %s, dump %s" % (got, want))
    rows = db.execute('SELECT * FROM "%s" ORDER BY rowid' % table.replace('"', '""')).fetchall()
    records = dump["records"]
    if len(rows) != len(records):
        problems.append("%d rows, dump %d records" % (len(rows), len(records)))
    for n, (row, record) in enumerate(zip(rows, records), 1):
        for value, field, dumped in zip(row, fields, record):
            want_value = expected(field["kind"], dumped)
            if value != want_value or type(value) is not type(want_value) and not (
                    isinstance(value, float) and isinstance(want_value, int)):
                problems.append("row %d %s: %r, dump %r" % (n, field["name"], value, want_value))
    for p in problems[:20]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
