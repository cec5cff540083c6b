#!/usr/bin/env python3
"""Compares `vexa-table dump --format json` of a FoxPro table with what dbfread reads.

    fox_oracle.py TABLE.dbf DUMP.json

Prints one line per difference and exits 1 when there is any; exits 0 when the
dump agrees. dbfread parses the table and its .fpt memo file, and decodes text by
the code page the header's language driver names. Where dbfread reads less than
the format holds, the comparison applies the format's rule to the bytes dbfread
hands out: the _NullFlags column (a null field is null, and the column itself is
no field), the length of a varchar (V) or varbinary (Q) kept in its last byte, and
text cut at trailing blanks and control bytes as the engine cuts a text field.
"""
import datetime
import json
import sys
from decimal import Decimal

import dbfread
from dbfread import FieldParser

NULLABLE = 0x02


class RawAndParsed(FieldParser):
    """Hands out (stored bytes, dbfread's value or an exception); a memo field's value
    is the memo's bytes as dbfread's memo file reader gives them."""

    def parseM(self, field, data):
        return self.get_memo(self._parse_memo_index(data))

    parseG = parseP = parseM

    def parseQ(self, field, data):
        return data

    def parse(self, field, data):
        try:
            return data, super().parse(field, data)
        except Exception as error:  # dbfread refuses the value
            return data, error


def kind_of(field, visual):
    t = field.type
    if t in "NF":
        if field.length == 6 and field.decimal_count == 0:
            return "ftSmallint"
        if field.length == 11 and field.decimal_count == 0:
            return "ftInteger"
        return "ftFloat"
    if t == "B":
        return "ftFloat" if visual and field.length == 8 else "ftBlob"
    return {"C": "ftString", "V": "ftString", "Q": "ftVarBytes", "D": "ftDate", "L": "ftBoolean",
            "M": "ftMemo", "G": "ftDBaseOle", "P": "ftGraphic", "W": "ftBlob", "I": "ftInteger",
            "+": "ftAutoInc", "Y": "ftCurrency", "T": "ftDateTime", "@": "ftDateTime"}.get(
                t, "ftUnknown")


def flag_bits(fields, visual):
    """The (length bit, null bit) of each field, None where it has none."""
    if not visual or not any(f.type == "0" for f in fields):
        return [(None, None) for f in fields if f.type != "0"]
    bits, n = [], 0
    for f in fields:
        if f.type == "0":
            continue
        length = null = None
        if f.type in "VQ":
            length, n = n, n + 1
        if (f.reserved1 & 0xFF) & NULLABLE:
            null, n = n, n + 1
        bits.append((length, null))
    return bits


def bit_set(flags, bit):
    return bit is not None and flags is not None and bool(flags[bit // 8] >> (bit % 8) & 1)


def text(raw, encoding):
    raw = raw.split(b"\0", 1)[0].rstrip(bytes(range(33)))
    return raw.decode(encoding, errors="replace") if raw else None


def date_time_text(value):
    if value is None:
        return None
    return "%04d-%02d-%02dT%02d:%02d:%02d.%03d" % (value.year, value.month, value.day, value.hour,
                                                  value.minute, value.second,
                                                  value.microsecond // 1000)


def expected_value(field, kind, raw, parsed, short, encoding):
    """The dump's value for one stored field, from dbfread's reading."""
    if field.type in "VQ" and short:
        raw = raw[:min(raw[-1], len(raw) - 1)]
    if kind == "ftVarBytes":
        return raw.hex() if raw else None
    if kind == "ftString":
        return text(raw, encoding)
    if kind in ("ftMemo", "ftDBaseOle", "ftGraphic", "ftBlob"):
        if parsed is None or isinstance(parsed, Exception):
            return None  # no memo
        return parsed.decode(encoding, errors="replace") if kind == "ftMemo" else parsed.hex()
    if isinstance(parsed, Exception):
        return "dbfread refused %r" % (raw,)
    if field.type in "NF":
        if raw.strip() == b"":
            return None
        if parsed is None:
            return 0
        if kind == "ftSmallint":
            return (int(parsed) + 32768) % 65536 - 32768
        return parsed
    if kind == "ftDate":
        return parsed.isoformat() if parsed is not None else None
    if kind == "ftDateTime":
        return date_time_text(parsed)
    if kind == "ftCurrency":
        return parsed
    return parsed


def agrees(value, want):
    """The dump's numbers are read as the decimals they are written as."""
    if isinstance(want, Decimal):  # a currency: its exact value
        return isinstance(value, (int, Decimal)) and Decimal(value) == want
    if isinstance(want, float) and isinstance(value, (int, Decimal)):
        return float(value) == want
    return value == want


def main():
    table_path, dump_path = sys.argv[1], sys.argv[2]
    with open(dump_path, encoding="utf-8") as f:
        dump = dict(json.load(f, object_pairs_hook=lambda pairs: pairs, parse_float=Decimal))
    table = dbfread.DBF(table_path, parserclass=RawAndParsed, recfactory=list,
                        char_decode_errors="replace")
    visual = table.header.dbversion in (0x30, 0x31, 0x32)
    columns = [f for f in table.fields if f.type != "0"]
    bits = flag_bits(table.fields, visual)
    problems = []
    fields = [dict(f) for f in dump["fields"]]
    if [f["name"] for f in fields] != [f.name for f in columns]:
        problems.append("field names %s != %s" % ([f["name"] for f in fields],
                                                  [f.name for f in columns]))
    for mine, theirs in zip(fields, columns):
        if (mine["kind"], mine["width"], mine["decimals"]) != (
                kind_of(theirs, visual), theirs.length, theirs.decimal_count):
            problems.append("field %s: %s" % (theirs.name, mine))
    records = [dict(r)["values"] for r in dump["records"]]
    expected = list(table)
    if len(records) != len(expected):
        problems.append("%d records, dbfread reads %d" % (len(records), len(expected)))
    for n, (mine, theirs) in enumerate(zip(records, expected), 1):
        # dbfread's record: (name, (stored bytes, value)) for each column, _NullFlags too
        flags = next((raw for f, (_, (raw, _)) in zip(table.fields, theirs) if f.type == "0"),
                     None)
        stored = [v for f, (_, v) in zip(table.fields, theirs) if f.type != "0"]
        for (name, value), field, (raw, parsed), (length_bit, null_bit) in zip(
                mine, columns, stored, bits):
            if bit_set(flags, null_bit):
                want = None
            else:
                want = expected_value(field, kind_of(field, visual), raw, parsed,
                                      bit_set(flags, length_bit), table.encoding)
            if not agrees(value, want):
                problems.append("record %d field %s: %r, dbfread %r" % (n, name, value, want))
    for p in problems[:20]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
