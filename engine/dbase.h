// dBASE tables (formats dBASE3, dBASE4, dBASE5, dBASE7).
//
// Header, little-endian:
//   OFFSET  SIZE  MEANING
//   0       1     version byte (detection only)
//   4       4     number of records                      -> RecordCount
//   8       2     header length = offset of record 1     -> DataStart
//   10      2     record length, deletion mark included  -> RecordSize
//   12..15  1     detection only
//   28      1     table flags; bit 0: a production index (.mdx) goes with the table
//                 (detection; vexa-table refuses record changes that would leave it behind)
// Field descriptors follow back to back and end with a byte 0D where the next
// descriptor would begin; the terminator must lie inside the header.
//   layout            FIRST AT  LENGTH  NAME   TYPE  LENGTH  DECIMALS
//   dBASE3, dBASE4    32        32      0..10  11    16      17
//   dBASE5, dBASE7    68        48      0..10  32    33      34
// A name is the descriptor's first 11 bytes up to the first 00.
// Record: 1 prefix byte, the deletion mark ("*" = deleted), then the columns
// back to back in descriptor order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"
#include "engine/tbl.h"

// Header offsets, as in the table above.
constexpr size_t kDbfVersionAt = 0;
constexpr size_t kDbfRecordsAt = 4;
constexpr size_t kDbfHeaderLengthAt = 8;
constexpr size_t kDbfRecordSizeAt = 10;
constexpr size_t kDbfFlagsAt = 28;

// The header length the file states: how much of the file the parser may need.
uint32_t TblDBaseHeaderLength(TBytes head);

// Parses h->Head into the handle's header values and Fields.
// tblInvalidFile when the header cannot be used.
TResult TblParseDBase(TTableHandle* h);
