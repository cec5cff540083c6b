// Helpers the family parsers share: names, record layout and the checks that
// refuse a header the engine cannot use (result 4, "Invalid file").
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/bytes.h"
#include "engine/tbl.h"

// Largest stored record of the sequential families: one record must fit a block.
constexpr uint32_t kMaxSequentialRecord = 32768;

// Copies text into name, cut to kMaxFieldName characters, zero-terminated.
void TblCopyFieldName(std::string_view text, char (&name)[kMaxFieldName + 1]);

// Reads the zero-terminated text that starts at offset and ends before limit
// (limit is clamped to the span). Returns the offset after its zero byte, or
// nullopt when no zero byte lies in [offset, limit).
std::optional<size_t> TblReadZeroTerminated(TBytes bytes, size_t offset, size_t limit,
                                            std::string_view* text);

// Every refusal below sets h->Refusal to "<family>: <the check and its values>".

// The family name a refusal begins with: "dBASE", "Paradox", "Clarion" or "EJM".
const char* TblFamilyName(TFormatKind format);

// Sets RecordSize, PrefixSize and DataSize; for the sequential families also
// BlockSize and BufferSize (whole records in 32768 bytes). Returns tblInvalidFile
// for a record size of 0, below the prefix, or (sequential) above 32768.
TResult TblSetRecordLayout(TTableHandle* h, uint16_t recordSize, uint8_t prefixSize);

// Stores a header counter (what: "record", "deleted record"); tblInvalidFile when
// it does not fit a signed 32-bit value.
TResult TblSetCounter(TTableHandle* h, const char* what, uint32_t stored, int32_t* counter);

// True when the column's bytes lie wholly inside the record image (DataSize).
bool TblFieldFitsImage(const TTableHandle* h, uint32_t offset, uint32_t fileWidth);
// tblOk when field number's bytes lie inside the record image; else tblInvalidFile.
TResult TblCheckFieldFits(TTableHandle* h, uint32_t number, uint32_t offset, uint32_t fileWidth);
