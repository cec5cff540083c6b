#!/usr/bin/env python3
"""Compares `vexa-table dump --format json` of a dBASE file with what dbfread reads.

    dbf_oracle.py TABLE.dbf DUMP.json

Prints one line per difference and exits 1 when there is any; exits 0 when the
dump agrees. dbfread parses the file and its memo file; the comparison applies
the documented reading rules of the engine where dBASE readers differ (text and
memo text translated from code page 866 to 1251, logicals other than T and F,
blank dates, number text that is no number) and leaves out the 8 stray bytes
dbfread hands out after a dBASE IV memo. Numbers must be dbfread's own, whole:
one it reads as an int written as an integer.
"""
import json
import sys

import dbfread
from dbfread import FieldParser

# Code page 866 bytes without a code page 1251 character, and the byte shown for each.
OEM_REPLACEMENTS = {0x0F: 0xA4, 0x14: 0xB6, 0x15: 0xA7, 0xCD: 0x3D, 0xF9: 0x95, 0xFB: 0x76}
for b in (0xB0, 0xB1, 0xB2, 0xBC, 0xBD, 0xBE, 0xC4, 0xD5, 0xD9, 0xDA, 0xDB, 0xDC, 0xDF):
    OEM_REPLACEMENTS[b] = 0x2D
for b in (0xB3, 0xB5, 0xB6, 0xB9, 0xBA, 0xC6, 0xC7, 0xCA, 0xCC, 0xCF, 0xD0, 0xDD, 0xDE, 0xFE):
    OEM_REPLACEMENTS[b] = 0xA6
for b in (0xB4, 0xC1, 0xC3, 0xC5, 0xCE, 0xD7, 0xD8):
    OEM_REPLACEMENTS[b] = 0x2B
for b in (0xB7, 0xB8, 0xBB, 0xBF):
    OEM_REPLACEMENTS[b] = 0xAC
for b in (0xC0, 0xC8, 0xD3, 0xD4):
    OEM_REPLACEMENTS[b] = 0x4C
for b in (0xC2, 0xCB, 0xD1, 0xD2):
    OEM_REPLACEMENTS[b] = 0x54
for b in (0xC9, 0xD6):
    OEM_REPLACEMENTS[b] = 0xE3


def engine_text(raw, memo=False):
    """Text as the engine hands it out, in UTF-8 (a memo's text is not trimmed)."""
    if not memo:
        raw = raw.split(b"\0", 1)[0].rstrip(bytes(range(33)))
    out = bytearray()
    for b in raw:
        out.append(OEM_REPLACEMENTS[b] if b in OEM_REPLACEMENTS
                   else bytes([b]).decode("cp866").encode("cp1251")[0])
    return out.decode("cp1251", errors="replace")


class RawAndParsed(FieldParser):
    """Hands out (stored bytes, dbfread's value or an exception); for a memo field
    dbfread's value is the memo's bytes as its memo file reader gives them."""

    def parseM(self, field, data):
        return self.get_memo(self._parse_memo_index(data))

    def parse(self, field, data):
        try:
            return data, super().parse(field, data)
        except Exception as error:  # dbfread refuses the value
            return data, error


def kind_of(field):
    if field.type in "NF":
        if field.length == 6 and field.decimal_count == 0:
            return "ftSmallint"
        if field.length == 11 and field.decimal_count == 0:
            return "ftInteger"
        return "ftFloat"
    return {"C": "ftString", "D": "ftDate", "L": "ftBoolean", "M": "ftMemo"}.get(field.type, "ftUnknown")


def memo_agrees(value, memo, dbase4):
    """Whether the dump's memo text agrees with the memo bytes dbfread read.

    dbfread 2.0.7 reads a dBASE IV memo's length as that of its text, but the
    stored length counts the memo's 8-byte header too: it hands out 8 stray bytes
    after the text, cut at the first 1F byte among them. Those are left out."""
    if memo is None or isinstance(memo, Exception):
        return value is None
    if value is None:
        return memo == b""
    if value == engine_text(memo, memo=True):
        return True
    if not dbase4:
        return False
    for stray in range(1, 9):
        if len(memo) >= stray and value == engine_text(memo[:-stray], memo=True):
            return True
    return False


def expected_value(field, raw, parsed):
    """The dump's value for one stored field, from dbfread's reading."""
    kind = kind_of(field)
    if raw == b" " * len(raw):
        return None
    if kind == "ftString":
        return engine_text(raw)
    if kind in ("ftSmallint", "ftInteger", "ftFloat"):
        # The number as dbfread reads it, whole whatever the kind; None for "*" marks.
        # Text that is no number (dbfread refuses it) reads as 0.
        return 0 if isinstance(parsed, Exception) else parsed
    if kind == "ftDate":
        if raw.strip(b"0") == b"":
            return "1900-01-01"  # a year outside 1900..2100 reads as 1900, month and day 0 as 1
        return parsed.isoformat() if hasattr(parsed, "isoformat") else "?"
    if kind == "ftBoolean":
        return None if isinstance(parsed, Exception) else parsed  # "?" and unknown marks: no value
    return raw.hex()


def main():
    table_path, dump_path = sys.argv[1], sys.argv[2]
    with open(dump_path, encoding="utf-8") as f:
        dump = json.load(f, object_pairs_hook=lambda pairs: pairs)
    dump = dict(dump)
    table = dbfread.DBF(table_path, parserclass=RawAndParsed, recfactory=list,
                        ignore_missing_memofile=True, char_decode_errors="replace",
                        encoding="cp1251")  # field names as the dump reads them
    problems = []
    fields = [dict(f) for f in dump["fields"]]
    if [f["name"] for f in fields] != [f.name for f in table.fields]:
        problems.append("field names %s != %s" % ([f["name"] for f in fields], table.field_names))
    for mine, theirs in zip(fields, table.fields):
        if (mine["kind"], mine["width"], mine["decimals"]) != (kind_of(theirs), theirs.length,
                                                               theirs.decimal_count):
            problems.append("field %s: %s" % (theirs.name, mine))
    records = [dict(r)["values"] for r in dump["records"]]
    expected = list(table)
    if len(records) != len(expected):
        problems.append("%d records, dbfread reads %d" % (len(records), len(expected)))
    dbase4 = table.header.dbversion != 0x83
    for n, (mine, theirs) in enumerate(zip(records, expected), 1):
        for (name, value), field, (_, (raw, parsed)) in zip(mine, table.fields, theirs):
            if field.type == "M":
                if not memo_agrees(value, parsed, dbase4):
                    problems.append("record %d memo %s: %r, dbfread %r" % (n, name, value, parsed))
                continue
            want = expected_value(field, raw, parsed)
            # A whole number dbfread reads as an int is written as one (100000, not 1e+05).
            as_int = type(want) is int and type(value) is not int
            if value != want or as_int:
                problems.append("record %d field %s: %r, dbfread %r" % (n, name, value, want))
    for p in problems[:20]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
