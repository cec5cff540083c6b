// Paradox tables (formats PARADOX3, PARADOX4, PARADOX5, PARADOX7).
//
// Header, little-endian:
//   OFFSET  SIZE  MEANING
//   0       2     record length                          -> RecordSize, DataSize
//   2       2     header length = offset of block 1      -> DataStart
//   4       1     file type, 00 or 02 (detection only)
//   5       1     block size in KiB, 1..4                -> BlockSize = value * 1024
//   6       4     number of records                      -> RecordCount
//   14      2     number of the first block              -> FirstBlock
//   16      2     number of the last block               -> LastBlock
//   33      1     number of fields                       -> FieldCount
//   57      1     version 04, 09, 0B, 0C (detection only)
//   88      2*n   field information, PARADOX3: per field type code, size in bytes
//   120     2*n   field information, PARADOX4 and later
//   171+6n        field names, PARADOX3: n zero-terminated names back to back
//   203+6n        field names, PARADOX4 and PARADOX5
//   385+6n        field names, PARADOX7
// A BCD column (type 23) occupies 17 bytes whatever its size byte, which holds
// its digits after the point (Decimals).
// Field information and names must end inside the header.
// Records: no prefix; the columns back to back in field order. Records lie in
// linked blocks, each with a 6-byte block header; a record fits one block.
//
// Stored forms, most significant byte first:
//   short   2 bytes  value + 8000h (mod 2^16)
//   long    4 bytes  value + 80000000h (mod 2^32)
//   number  8 bytes  IEEE double; a value >= 0 with its sign bit set, a
//                    negative value with all bits inverted
#pragma once

#include <cstdint>

#include "engine/bytes.h"
#include "engine/tbl.h"

// Bytes of the block header in front of the records of a Paradox block.
constexpr int32_t kParadoxBlockHeader = 6;

// The stored Paradox short (value + 8000h, high byte first) as its 16 bits:
// false when the two bytes do not lie inside b.
[[nodiscard]] inline bool ReadPdxShort(TBytes b, size_t off, uint16_t* v) {
  uint16_t stored = 0;
  if (!ReadU16BE(b, off, &stored)) return false;
  *v = static_cast<uint16_t>(stored ^ 0x8000u);
  return true;
}
[[nodiscard]] inline bool WritePdxShort(TMutableBytes b, size_t off, uint16_t v) {
  return WriteU16BE(b, off, static_cast<uint16_t>(v ^ 0x8000u));
}

// The header length the file states: how much of the file the parser may need.
uint32_t TblParadoxHeaderLength(TBytes head);

// Parses h->Head into the handle's header values, NamesOffset and Fields.
// tblInvalidFile when the header cannot be used.
TResult TblParseParadox(TTableHandle* h);
