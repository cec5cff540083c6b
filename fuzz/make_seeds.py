#!/usr/bin/env python3
"""Writes the fuzz seed corpus: one small table file of every family."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def dbase():
    fields = [(b"NAME", b"C", 10, 0), (b"AGE", b"N", 6, 0), (b"PRICE", b"N", 8, 2),
              (b"BORN", b"D", 8, 0), (b"OK", b"L", 1, 0), (b"BIG", b"N", 11, 0), (b"MEMO", b"M", 10, 0)]
    size = 1 + sum(f[2] for f in fields)
    head_len = 32 + 32 * len(fields) + 1
    rows = [(b" ", [b"Ana", b"42", b"3.50", b"19991231", b"T", b"-100000", b"         1"]),
            (b"*", [b"Deleted", b"1", b"0", b"20040229", b"F", b"5", b""]),
            (b" ", [b"\x80\x81\xc4", b"  -7  ", b"abc", b"2004    ", b"?", b"99999999999", b""])]
    out = bytearray(struct.pack("<B3BIHH", 3, 126, 12, 15, len(rows), head_len, size))
    out += bytes(20)
    for name, kind, width, dec in fields:
        d = bytearray(32)
        d[0:len(name)] = name
        d[11] = kind[0]
        d[16] = width
        d[17] = dec
        out += d
    out += b"\r"
    for mark, values in rows:
        out += mark
        for (name, kind, width, dec), v in zip(fields, values):
            out += v.ljust(width)[:width] if kind != b"N" else v.rjust(width)[:width]
    out += b"\x1a"
    return bytes(out)


def visual_foxpro():
    """A Visual FoxPro table: null flags, a varchar, the binary kinds, a memo reference."""
    # name, type, width, flags (02: may be null)
    fields = [(b"NAME", b"C", 8, 2), (b"V", b"V", 6, 2), (b"N", b"I", 4, 2), (b"X", b"B", 8, 0),
              (b"PRICE", b"Y", 8, 2), (b"WHEN", b"T", 8, 0), (b"BORN", b"D", 8, 0),
              (b"NOTE", b"M", 4, 2), (b"_NullFlags", b"0", 1, 5)]
    size = 1 + sum(f[2] for f in fields)
    head_len = 32 + 32 * len(fields) + 1 + 263
    rows = [(b" ", b"Ana".ljust(8) + b"xy    "[:5] + b"\x02" + struct.pack("<i", -7)
             + struct.pack("<d", 2.5) + struct.pack("<q", 12345) + struct.pack("<II", 2451545, 3600000)
             + b"19991231" + struct.pack("<I", 1), 0x02),
            (b"*", b" " * 8 + b"abcdef" + bytes(4) + bytes(8) + bytes(8) + bytes(8) + b"00000000"
             + bytes(4), 0x3D),
            (b" ", b"\xe9t\xe9".ljust(8) + b"abcde\xc8" + struct.pack("<i", 2**31 - 1)
             + struct.pack("<d", -1e300) + struct.pack("<q", -1) + struct.pack("<II", 0, 86400000)
             + b"20040229" + struct.pack("<I", 99), 0x02)]
    out = bytearray(struct.pack("<B3BIHH", 0x32, 126, 12, 15, len(rows), head_len, size))
    out += bytes(16) + bytes([0x03, 0x03]) + bytes(2)
    at = 0
    for name, kind, width, flags in fields:
        d = bytearray(32)
        d[0:len(name)] = name
        d[11] = kind[0]
        d[12:16] = struct.pack("<I", 1 + at)
        d[16] = width
        d[18] = flags
        out += d
        at += width
    out += b"\r" + bytes(263)
    for mark, values, null_flags in rows:
        out += mark + values + bytes([null_flags])
    out += b"\x1a"
    return bytes(out)


def pdx_short(v):
    return struct.pack(">H", (v + 0x8000) & 0xFFFF)


def pdx_long(v):
    return struct.pack(">I", (v + 0x80000000) & 0xFFFFFFFF)


def pdx_number(v):
    (u,) = struct.unpack("<Q", struct.pack("<d", -v if v >= 0 else v))
    if v < 0:
        u = ~u & 0xFFFFFFFFFFFFFFFF
    return struct.pack(">Q", u)


def paradox():
    fields = [(b"NAME", 1, 10), (b"N", 3, 2), (b"L", 4, 4), (b"F", 6, 8), (b"D", 2, 4),
              (b"B", 9, 1), (b"T", 20, 4), (b"TS", 21, 8)]
    size = sum(f[2] for f in fields)
    records = []
    for i in range(5):
        records.append((b"row%d" % i).ljust(10, b"\0") + pdx_short(i - 2) + pdx_long(i * 1000)
                       + pdx_number(i / 4.0 - 0.5) + pdx_long(730119 + i) + bytes([0x80 + i % 2])
                       + pdx_long(3600000 * i) + pdx_number(63_000_000_000_000.0 + i))
    head = bytearray(2048)
    block_kib = 1
    struct.pack_into("<HHBBI", head, 0, size, 2048, 2, block_kib, len(records))
    struct.pack_into("<HHHH", head, 10, 4, 3, 1, 3)
    head[33] = len(fields)
    head[57] = 0x0C
    at = 120
    for _, t, s in fields:
        head[at] = t
        head[at + 1] = s
        at += 2
    at = 385 + 6 * len(fields)
    for name, _, _ in fields:
        head[at:at + len(name) + 1] = name + b"\0"
        at += len(name) + 1
    out = bytearray(head)
    # Block 1: two records -> block 3 (emptied middle block 2) -> one block of three.
    layout = [(1, (3, 0), records[0:2]), (2, (3, 1), []), (3, (0, 1), records[2:5])]
    for _, (nxt, prv), recs in layout:
        block = bytearray(1024)
        struct.pack_into("<HHh", block, 0, nxt, prv, (len(recs) - 1) * size)
        for i, r in enumerate(recs):
            block[6 + i * size:6 + (i + 1) * size] = r
        out += block
    return bytes(out)


def words_index():
    """The primary index of the fuzz target's own word table (fuzz_table.cpp):
    words w00000, w00002, ... (alpha 10, then alpha 20) in 1 KiB blocks."""
    words, per_block, entry_size, block = 2500, (1024 - 6) // 30, 16, 1024
    per_index_block = (block - 6) // entry_size
    data_blocks = (words + per_block - 1) // per_block
    keys = [(b"w%05d" % (2 * i * per_block)).ljust(10, b"\0") for i in range(data_blocks)]
    counts = [min(per_block, words - i * per_block) for i in range(data_blocks)]
    low = [(keys[i], i + 1, counts[i]) for i in range(data_blocks)]
    low_blocks = [low[i:i + per_index_block] for i in range(0, len(low), per_index_block)]
    top = [(b[0][0], 2 + n, sum(e[2] for e in b)) for n, b in enumerate(low_blocks)]
    blocks = [top] + low_blocks
    head = bytearray(2048)
    struct.pack_into("<HHBBI", head, 0, entry_size, 2048, 1, 1, len(low) + len(top))
    struct.pack_into("<HHHH", head, 10, len(blocks), len(blocks), 1, len(blocks))
    struct.pack_into("<H", head, 30, 1)
    head[32] = 2
    out = bytearray(head)
    for n, entries in enumerate(blocks, start=1):
        b = bytearray(block)
        struct.pack_into("<HHh", b, 0, n + 1 if n < len(blocks) else 0, n - 1,
                         (len(entries) - 1) * entry_size)
        for i, (key, child, count) in enumerate(entries):
            b[6 + i * entry_size:6 + (i + 1) * entry_size] = key + pdx_short(child) + pdx_short(
                min(count, 32767)) + pdx_short(0)
        out += b
    # The last byte gives the key's length: the 7 bytes before it, "w01234" and a zero.
    return bytes(out) + b"w01234\0" + bytes([7])


def clarion():
    fields = [(1, b"CUS:BIRTHDATE", 0, 4, 0, 0), (2, b"CUS:REAL", 4, 8, 0, 0),
              (3, b"CUS:NAME", 12, 10, 0, 0), (5, b"CUS:BYTE", 22, 1, 0, 0),
              (6, b"CUS:SHORT", 23, 2, 0, 0), (8, b"CUS:PRICE", 25, 4, 7, 2)]
    data_size = 29
    out = bytearray(85)
    out[0:2] = b"C3"
    out[4] = 1
    struct.pack_into("<IIHHHH", out, 5, 3, 1, len(fields), 0, 1, data_size + 5)
    for t, name, off, length, digits, dec in fields:
        d = bytearray(27)
        d[0] = t
        d[1:17] = name.ljust(16)[:16]
        struct.pack_into("<HHBB", d, 17, off, length, digits, dec)
        out += d
    key = bytearray(19 + 6 * 2)
    key[0] = 2
    out += key
    arr = bytearray(6 + 4 * 2)
    struct.pack_into("<H", arr, 2, 2)
    out += arr
    for status, i in ((0, 1), (0x10, 2), (0, 3)):
        image = (struct.pack("<i", 36161 + i) + struct.pack("<d", i * 1.25) + (b"NAME%d" % i).ljust(10)
                 + bytes([200 + i]) + struct.pack("<h", -i) + bytes([0x80 if i == 3 else 0, 0x12, 0x34, 0x56]))
        out += bytes([status, 0, 0, 0, 0]) + image
    return bytes(out)


def ejm():
    fields = [(b"TEXT", 1, 8, 0), (b"NUM", 3, 4, 0), (b"DAY", 9, 4, 0), (b"WHEN", 11, 8, 0)]
    size = 1 + sum(f[2] for f in fields)
    names = b"".join(f[0] + b"\0" for f in fields)
    head_len = 85 + 3 * len(fields) + len(names)
    out = bytearray(85)
    out[0:4] = bytes([0x09, 0x04, 0x4A, 0x13])
    struct.pack_into("<HxxHxxHII", out, 5, head_len, size, len(fields), 2, 0)
    for _, k, w, d in fields:
        out += bytes([k, w, d])
    out += names
    for i in range(2):
        out += b" " + (b"ejm%d" % i).ljust(8, b"\0") + struct.pack("<i", i) + struct.pack("<i", 730119 + i) \
            + struct.pack("<d", 63e12 + i)
    return bytes(out)


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, build in (("dbase3.dbf", dbase), ("paradox7.db", paradox), ("clarion2.dat", clarion),
                        ("ejm.dat", ejm), ("words.dx", words_index), ("vfp.dbf", visual_foxpro)):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(build())


if __name__ == "__main__":
    main()
