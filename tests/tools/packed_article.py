"""Reads the articles mkdict packs in the memo file, by python3-zstandard alone.

A stored article beginning with FF is packed: a form byte (1: a zstd frame without a
dictionary, 2: with the memo file's dictionary), then a magicless zstd frame. The memo
file's dictionary is the single-blob block at byte 4096: "VexaZDic", a 4-byte id, the
zstd dictionary.
"""
import struct

import zstandard

DICTIONARY_AT = 4096
MAGIC = b"VexaZDic"


def memo_dictionary(memo_path):
    """The zstd dictionary of a memo file, or None when it has none."""
    with open(memo_path, "rb") as f:
        f.seek(DICTIONARY_AT)
        head = f.read(9)
        if len(head) < 9 or head[0] != 2:  # not a single-blob block
            return None
        length = struct.unpack_from("<I", head, 3)[0]
        block = f.read(length)
    if not block.startswith(MAGIC):
        return None
    return zstandard.ZstdCompressionDict(block[12:], dict_type=zstandard.DICT_TYPE_FULLDICT)


def unpack(stored, dictionary):
    """The article of a stored blob (bytes): packed ones unpacked, others as they are."""
    if not stored or stored[0] != 0xFF:
        return stored
    form = stored[1]
    if form not in (1, 2) or (form == 2 and dictionary is None):
        raise ValueError("packed article of form %d cannot be read" % form)
    params = {"dict_data": dictionary} if form == 2 else {}
    decompressor = zstandard.ZstdDecompressor(format=zstandard.FORMAT_ZSTD1_MAGICLESS, **params)
    # A stream: decompress() finds no size in a magicless frame's header.
    return decompressor.decompressobj().decompress(stored[2:])
