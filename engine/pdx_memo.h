// Paradox memo files (.MB) and the memo references in Paradox records.
//
// A memo, formatted memo, blob, OLE or graphic column of N bytes holds the
// memo's leading part in its first N - 10 bytes and a reference in the last 10,
// little-endian:
//   OFFSET  SIZE  MEANING
//   N-10    4     offset of the memo's block in the .MB (a multiple of 4096) plus,
//                 in the low byte, its index in a sub-allocated block (FF: a
//                 single-blob block)
//   N-6     4     length of the memo in bytes; 0 = blank
//   N-2     2     modification number
// A memo no longer than the leading part lies in the record alone (offset 0).
//
// The .MB file is a row of blocks, each a whole number of 4096-byte chunks and
// starting with its type and size:
//   OFFSET  SIZE  MEANING
//   0       1     block type: 0 header, 2 single blob, 3 sub-allocated, 4 free
//   1       2     chunks of 4096 bytes in the block
// Header block (the first block):
//   3       2     modification count
//   5       6     82 73 02 00 29 00
//   11      2     1000h; at 13: 1000h; at 15: 10h; at 16: 0040h; at 18: 0800h
// Single-blob block, one memo:
//   3       4     length of the memo (equals the reference's)
//   7       2     modification number
//   9       len   the memo
// Sub-allocated block (one chunk), up to 64 small memos:
//   12      5*64  entries: [0] offset of the memo in the block / 16; [1] length
//                 in 16-byte units, rounded up (0: entry unused); [2..3]
//                 modification number; [4] length mod 16. Length =
//                 ([1] - 1) * 16 + [4], equal to the reference's.
// A graphic kept in a block starts with 8 bytes of its own (01 00 00 01 and the
// image's length, 4 bytes): the image follows them and is what is handed out.
// A graphic short enough for the leading part is kept there without them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/memo_file.h"

constexpr int32_t kPdxMemoChunk = 4096;
constexpr size_t kPdxMemoRefSize = 10;

// Reference, from the start of the field's last 10 bytes.
constexpr size_t kPdxMemoRefOffsetAt = 0;
constexpr size_t kPdxMemoRefLengthAt = 4;
constexpr size_t kPdxMemoRefModAt = 8;

// Block header.
constexpr size_t kPdxMemoTypeAt = 0;
constexpr size_t kPdxMemoChunksAt = 1;
constexpr size_t kPdxMemoModCountAt = 3;  // header block
constexpr size_t kPdxMemoBlobLengthAt = 3;  // single-blob block
constexpr size_t kPdxMemoBlobModAt = 7;
constexpr size_t kPdxMemoBlobData = 9;
constexpr size_t kPdxMemoEntriesAt = 12;  // sub-allocated block
constexpr size_t kPdxMemoEntrySize = 5;
constexpr size_t kPdxMemoEntryCount = 64;
constexpr size_t kPdxGraphicPrefix = 8;

enum : uint8_t { pmbHeader = 0, pmbSingle = 2, pmbSubAllocated = 3, pmbFree = 4 };

// Reads the memo of a field's stored bytes (kind: the field's TColumnType).
// blank is set for a blank reference. The memo file (m.File) is read only when
// the memo does not lie in the record; tblFileNotFound when it is needed and not open.
// Returns tblOk, tblInvalidFile (why says what is damaged), tblFileNotFound or tblCannotRead.
uint16_t PdxReadMemo(const TMemoFile& m, uint8_t kind, TBytes stored, std::vector<uint8_t>* content,
                     bool* blank, std::string* why);

// Reads the memo of the single-blob block at offset that no record need refer to
// (a block the table's writer put there for its own use, TPdxTableWriter::PutBlock):
// tblInvalidFile (why set) when no single-blob block starts there or its memo is
// longer than most bytes; else as PdxReadMemo.
uint16_t PdxReadBlock(const TMemoFile& m, uint32_t offset, uint32_t most,
                      std::vector<uint8_t>* content, std::string* why);

// Encodes content for a field's stored bytes (its whole width). Content that fits
// the leading part goes into the record; else block receives a single-blob block
// to be written at blockOffset (a multiple of 4096) and stored refers to it.
// False (why set) when the content is too long for the layout.
bool PdxEncodeMemo(uint8_t kind, TBytes content, uint32_t blockOffset, uint16_t modNumber,
                   TMutableBytes stored, std::vector<uint8_t>* block, std::string* why);

// The header block of a new, empty memo file (4096 bytes).
std::vector<uint8_t> PdxMemoHeaderBlock();
