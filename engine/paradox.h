// Paradox tables (formats PARADOX3, PARADOX4, PARADOX5, PARADOX7) and the
// header of their primary index files (.PX), which shares this layout.
//
// Header, little-endian. R: the reader takes it; W: the writer
// (engine/pdx_writer) stores it; A: appending a record keeps it up to date.
//   OFFSET  SIZE  MEANING
//   0       2     record length (index: entry size)     R W  -> RecordSize, DataSize
//   2       2     header length = offset of block 1      R W  -> DataStart
//   4       1     file type: 00 keyed table, 01 primary index, 02 table without key
//                 (the reader allows 00 and 02)          R W
//   5       1     block size in KiB: 1..4, 8, 16, 32     R W  -> BlockSize = value * 1024
//   6       4     number of records (index: entries)     R W  -> RecordCount
//   10      2     next block to use                        W A
//   12      2     number of blocks in the file             W A
//   14      2     number of the first block              R W A -> FirstBlock
//   16      2     number of the last block               R W A -> LastBlock
//   18      2     change counter                           W
//   22      4     pair stamp, table and index alike (engine/pdx_stamp.h)  R W
//   30      2     index: root block                        W
//   32      1     index: number of levels                  W
//   33      2     number of fields (index: key fields)   R W  -> FieldCount
//                 pxlib reads a 16-bit count; a table holds at most 255 fields
//                 and byte 34 is 0 in every real file, so the reader takes byte
//                 33 alone and the writer stores the count in 16 bits.
//   35      2     number of primary-key fields             W
//   37      4     encryption marker FF00FF00 (none)        W
//   41      1     sort order: 0 = binary ("ascii")         W
//   45      2     change counters                          W
//   57      1     version 03 or 04 (PARADOX3: 3.0, 3.5), 09, 0B, 0C
//                 (detection only; the writer stores 0C)
//   58      2     maximum blocks                           W
//   62      2     1F 0F                                    W
//   81      2     bytes of header in use                   W
//   86      1     20                                       W
//   88      2*n   field information, PARADOX3 and index files: type code, size  R
//   88      2     PARADOX4 and later: version 010C, again at 90            W
//   100     2     highest field id (fields + 1)            W
//   102     2     size of the field section                W
//   106     2     DOS code page                            W
//   108     2     01 01; at 110 the field section size + 18h   W
//   120     2*n   field information, PARADOX4 and later   R W
//   171+6n        field names, PARADOX3: n zero-terminated names back to back
//   203+6n        field names, PARADOX4 and PARADOX5
//   385+6n        field names, PARADOX7 (the writer: 120 + 2n + 4 + 4n + 261)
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

#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"
#include "engine/tbl.h"

// Header offsets, as in the table above.
constexpr size_t kPdxRecordSizeAt = 0;
constexpr size_t kPdxHeaderSizeAt = 2;
constexpr size_t kPdxFileTypeAt = 4;
constexpr size_t kPdxBlockKiBAt = 5;
constexpr size_t kPdxRecordsAt = 6;
constexpr size_t kPdxNextBlockAt = 10;
constexpr size_t kPdxFileBlocksAt = 12;
constexpr size_t kPdxFirstBlockAt = 14;
constexpr size_t kPdxLastBlockAt = 16;
constexpr size_t kPdxChangeCountAt = 18;
constexpr size_t kPdxRootAt = 30;
constexpr size_t kPdxLevelsAt = 32;
constexpr size_t kPdxFieldCountAt = 33;
constexpr size_t kPdxKeyFieldsAt = 35;
constexpr size_t kPdxEncryptionAt = 37;
constexpr size_t kPdxSortOrderAt = 41;
constexpr size_t kPdxChangeCountsAt = 45;
constexpr size_t kPdxVersionAt = 57;
constexpr size_t kPdxMaxBlocksAt = 58;
constexpr size_t kPdxMarks62At = 62;
constexpr size_t kPdxHeaderInUseAt = 81;
constexpr size_t kPdxMark86At = 86;
constexpr size_t kPdxFieldInfo3At = 88;
constexpr size_t kPdxVersionWordAt = 88;
constexpr size_t kPdxVersionWord2At = 90;
constexpr size_t kPdxHighFieldIdAt = 100;
constexpr size_t kPdxFieldSectionAt = 102;
constexpr size_t kPdxCodePageAt = 106;
constexpr size_t kPdxMarks108At = 108;
constexpr size_t kPdxFieldSection2At = 110;
constexpr size_t kPdxFieldInfoAt = 120;

// Block header, in front of the records of every data (and index) block.
//   0       2     next block (0 = none)
//   2       2     previous block (0 = none)
//   4       2     (records in block - 1) * record size, signed
constexpr size_t kPdxBlockNextAt = 0;
constexpr size_t kPdxBlockPrevAt = 2;
constexpr size_t kPdxBlockLastAt = 4;

// Bytes of the block header in front of the records of a Paradox block.
constexpr int32_t kParadoxBlockHeader = 6;
// Block size of the tables and indexes the writer makes unless told otherwise.
constexpr uint8_t kPdxDefaultBlockKiB = 4;
constexpr int32_t kPdxDefaultBlockSize = kPdxDefaultBlockKiB * 1024;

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
