// dBASE memo files (.dbt) and the memo references in dBASE records.
//
// A memo column holds the number of the memo's first block: 10 characters,
// right-aligned (blanks also allowed after the digits), space-filled (all
// spaces or 0: blank); a column of 4 bytes holds
// it as a little-endian integer. The memo starts at block number * block size.
//
// dBASE III (tables of format dBASE3), blocks of 512 bytes:
//   OFFSET  SIZE  MEANING
//   0       4     next free block                              (header, block 0)
//   n*512   ...   the memo's text, ended by the first 1A byte (written 1A 1A),
//                 the last block filled up with zero bytes
// dBASE IV and later (dBASE4, dBASE5, dBASE7):
//   0       4     next free block                              (header, block 0)
//   20      2     block size in bytes (0: 512)
//   n*B     4     FF FF 08 00: a memo's own header follows
//   n*B+4   4     length of the memo, these 8 header bytes included
//   n*B+8   len-8 the memo
// A dBASE IV memo whose block does not start with FF FF 08 00 is read as in
// dBASE III, up to the first 1A.
// FoxPro (.fpt, mkFoxPro): the big-endian layout of engine/foxpro.h; a memo's
// length must lie inside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/memo_file.h"

constexpr int32_t kDbtBlock3 = 512;
constexpr size_t kDbtNextFreeAt = 0;
constexpr size_t kDbtBlockSizeAt = 20;
constexpr size_t kDbtMemoHeadSize = 8;
constexpr size_t kDbtMemoLengthAt = 4;
constexpr uint8_t kDbtEnd = 0x1A;
// Smallest block size a dBASE IV memo header may state.
constexpr int32_t kDbtMinBlock = 64;
constexpr size_t kFptNextFreeAt = 0;
constexpr size_t kFptBlockSizeAt = 6;
constexpr size_t kFptMemoHeadSize = 8;
// The memo types of a FoxPro memo's header.
constexpr uint32_t kFptPicture = 0;
constexpr uint32_t kFptText = 1;
constexpr uint32_t kFptObject = 2;

// The block size of an open memo file of kind mkDBase3, mkDBase4 or mkFoxPro; tblInvalidFile (why set)
// when its header is damaged, tblCannotRead when it cannot be read.
uint16_t DbfMemoBlockSize(const TMemoFile& m, int32_t* blockSize, std::string* why);

// Reads the memo a field's stored bytes refer to (the bytes as stored, before any
// code-page translation). Returns tblOk, tblInvalidFile (why set), tblFileNotFound when the memo
// file is not open, or tblCannotRead.
uint16_t DbfReadMemo(const TMemoFile& m, TBytes stored, std::vector<uint8_t>* content, bool* blank,
                     std::string* why);

// The bytes to write at block `block` of the memo file for content (whole
// blocks), and the field's stored reference. False (why set) for content the
// layout cannot hold (a 1A byte in a dBASE III memo, a reference that does not fit).
// fptType: the memo type a FoxPro memo's header states (kFptText...).
bool DbfEncodeMemo(const TMemoFile& m, TBytes content, uint32_t block, TMutableBytes stored,
                   std::vector<uint8_t>* bytes, std::string* why, uint32_t fptType = kFptText);

// The first whole block past the end of the memo file (at least 1; for FoxPro at
// least the next free block its header states): where a new memo goes, so that no
// block any record may refer to is overwritten.
uint16_t DbfNextFreeBlock(const TMemoFile& m, uint32_t* block, std::string* why);
