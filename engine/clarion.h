// Clarion tables (format CLARION2; the parser also serves CLARION1).
//
// Header, 85 bytes, little-endian:
//   OFFSET  SIZE  MEANING
//   0       2     the characters "C3" (detection only)
//   4       1     number of key descriptors
//   5       4     number of records                      -> RecordCount
//   9       4     number of deleted records              -> DeletedCount
//   13      2     number of field descriptors            -> FieldCount
//   15      2     number of picture descriptors
//   17      2     number of array descriptors
//   19      2     record length, 5-byte prefix included  -> RecordSize
// Four sections follow from offset 85, back to back:
//   fields    27 bytes each:
//               OFFSET  SIZE  MEANING
//               0       1     type code                 -> Kind, SubKind
//               1       16    name "PRE:NAME"; characters 5..15 are kept
//               17      2     offset in the record image -> Offset
//               19      2     length                    -> Width, FileWidth
//               21      1     total digits              -> Precision
//               22      1     digits after the point    -> Decimals
//   keys      19 + 6 * components bytes each; byte 0 = number of components
//   pictures  258 bytes each
//   arrays    6 + 4 * elements bytes each; u16 at 2 = number of elements
// Records begin right after the last section (DataStart), which must lie
// inside the file. Record: 5 prefix bytes, the first the status (10h = deleted).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"
#include "engine/tbl.h"

// Header offsets, as in the table above.
constexpr size_t kClaKeysAt = 4;
constexpr size_t kClaRecordsAt = 5;
constexpr size_t kClaDeletedAt = 9;
constexpr size_t kClaFieldsAt = 13;
constexpr size_t kClaPicturesAt = 15;
constexpr size_t kClaArraysAt = 17;
constexpr size_t kClaRecordSizeAt = 19;
constexpr size_t kClaHeaderSize = 85;
constexpr size_t kClaFieldSize = 27;      // one field descriptor
constexpr size_t kClaFieldNameSize = 16;  // the name inside it, from its byte 1
constexpr size_t kClaPictureSize = 258;   // one picture

// Bytes of the file the parser needs: the offset where the sections end when
// head holds all of them, otherwise the whole file (fileSize).
int64_t TblClarionHeaderLength(TBytes head, int64_t fileSize);

// Parses h->Head into the handle's header values and Fields.
// tblInvalidFile when the header cannot be used.
TResult TblParseClarion(TTableHandle* h);
