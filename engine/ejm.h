// EJM tables (format EJM).
//
// Header, 85 bytes, little-endian:
//   OFFSET  SIZE  MEANING
//   0       4     09 04 4A 13 (detection only)
//   5       2     header length = offset of record 1     -> DataStart
//   9       2     record length, 1-byte prefix included  -> RecordSize
//   13      2     number of fields                       -> FieldCount
//   15      4     number of records                      -> RecordCount
//   19      4     number of deleted records              -> DeletedCount
//   85      3*n   field descriptors:
//                   OFFSET  SIZE  MEANING
//                   0       1     the column's TColumnType itself -> Kind
//                                 (above 37: ftUnknown, bytes handed out as stored)
//                   1       1     width in bytes         -> Width, FileWidth, ValueSize
//                   2       1     decimal count          -> Decimals
//   85+3n         field names: n zero-terminated names back to back (NamesOffset)
// Descriptors and names must end inside the header.
// Record: 1 prefix byte, not interpreted (never deleted), then the columns
// back to back in field order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"
#include "engine/tbl.h"

// Header offsets, as in the table above.
constexpr size_t kEjmHeaderLengthAt = 5;
constexpr size_t kEjmRecordSizeAt = 9;
constexpr size_t kEjmFieldCountAt = 13;
constexpr size_t kEjmRecordsAt = 15;
constexpr size_t kEjmDeletedAt = 19;
constexpr size_t kEjmDescriptorsAt = 85;
constexpr size_t kEjmDescriptorSize = 3;

// The header length the file states: how much of the file the parser may need.
uint32_t TblEjmHeaderLength(TBytes head);

// Parses h->Head into the handle's header values, NamesOffset and Fields.
// tblInvalidFile when the header cannot be used.
TResult TblParseEjm(TTableHandle* h);
