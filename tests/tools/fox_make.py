#!/usr/bin/env python3
"""Writes a FoxPro table with python-dbf, an independent writer of the format.

    fox_make.py TABLE.dbf vfp|fp|read|money|readmoney
    fox_make.py DB sqlite

vfp: a Visual FoxPro table with every column kind python-dbf writes (C, M, N, D, L,
I, B, Y, T, F, G, P), nulls, a deleted record and memos; fp: a FoxPro 2 table of the
kinds FoxPro 2 has. Text is in code page 1252. read: prints the name, n, price, note
and when of each live record of such a Visual FoxPro table, as python-dbf reads them.
money: a Visual FoxPro table of currency (Y) and date-time (T) columns holding values
at the ends of their ranges, with four decimals and past 2^53 ten-thousandths;
readmoney: prints the price and when of each record of such a table; sqlite: prints
the SQLite type and value of the price of each row of table money of a SQLite database.
"""
import dbf, sys, datetime
from decimal import Decimal
kind = sys.argv[2]
if kind == 'read':
    t = dbf.Table(sys.argv[1])
    t.open()
    for r in t:
        if not dbf.is_deleted(r):
            name = r['name'].strip() if r['name'] is not dbf.Null else None
            print(name, r['n'], r['price'], r['note'], r['when'])
    sys.exit(0)
if kind == 'sqlite':
    import sqlite3
    for row in sqlite3.connect(sys.argv[1]).execute(
            'SELECT typeof(PRICE), PRICE FROM money ORDER BY rowid'):
        print(*row)
    sys.exit(0)
if kind == 'readmoney':
    t = dbf.Table(sys.argv[1])
    t.open()
    for r in t:
        print(r['price'], r['when'])
    sys.exit(0)
if kind == 'money':
    t = dbf.Table(sys.argv[1], 'PRICE Y; WHEN T', dbf_type='vfp')
    t.open(dbf.READ_WRITE)
    # python-dbf refuses the lowest count, -2^63
    for price, when in [
            (Decimal('922337203685477.5807'), datetime.datetime(9999, 12, 31, 23, 59, 59, 999000)),
            (Decimal('-922337203685477.5807'), datetime.datetime(1, 1, 1, 0, 0, 0, 1000)),
            (Decimal('-0.0001'), datetime.datetime(2020, 2, 29, 12, 0, 0, 5000)),
            (Decimal('12.34'), datetime.datetime(1970, 1, 1)),
            (Decimal('12'), datetime.datetime(2000, 6, 15, 8, 30, 0, 123000)),
            (Decimal('900719925474.0993'), datetime.datetime(1582, 10, 15, 0, 0, 1)),
            (Decimal('-900719925474.0993'), datetime.datetime(2038, 1, 19, 3, 14, 8, 7000))]:
        t.append((price, when))
    t.close()
    sys.exit(0)
if kind == 'vfp':
    # the nullable fields first: python-dbf numbers null bits by field position
    spec = ('NAME C(20) NULL; NOTE M NULL; QTY N(8,2) NULL; BORN D NULL; OK L NULL; '
            'N I NULL; X B NULL; PRICE Y NULL; WHEN T NULL; RATE F(10,3); PIC G; PHOTO P')
else:
    spec = 'NAME C(20); NOTE M; QTY N(8,2); BORN D; OK L; RATE F(10,3)'
t = dbf.Table(sys.argv[1], spec, dbf_type=kind, codepage='cp1252')
t.open(dbf.READ_WRITE)
rows = [
    ('Zoë café', 'first memo\nline two', 12.5, datetime.date(1999, 12, 31), True),
    ('', '', None, None, None),
    ('deleted one', 'gone', 1, datetime.date(2001, 1, 2), False),
    ('x' * 20, 'é' * 300, -999.99, datetime.date(1850, 3, 4), False),
]
extra = [
    (-7, 2.5, Decimal('1234.5678'), datetime.datetime(2020, 2, 29, 23, 59, 58, 123000)),
    (None, None, None, None),
    (0, -1e300, Decimal('-0.0001'), datetime.datetime(1, 1, 1, 0, 0, 0)),
    (2147483646, 0.1, Decimal('922337203.6854'), None),
]
last = [(3.25, b'\x00\x01ole', b'GIF89a'), (-0.5, b'', b''), (1, b'x', b'y'), (0, b'', b'\xff' * 100)]
for i, r in enumerate(rows):
    t.append(r + extra[i] + last[i] if kind == 'vfp' else r + last[i][:1])
if kind == 'vfp':
    with t[1] as rec:
        for f in ('name', 'note', 'qty', 'born', 'ok', 'n', 'x', 'price', 'when'):
            rec[f] = dbf.Null
dbf.delete(t[2])
t.close()
