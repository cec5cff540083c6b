// Values typed by a person or read from a CSV cell, turned into the engine's
// value form of one field and stored into a record image. The text forms are
// those that `dump` prints, so a dump can be read back:
//   integers           decimal, optional sign            42, -7
//   dBASE numbers      any number the column's width and decimals hold, whatever
//                      its kind (72226 in an N(6,0) column)
//   floats             decimal with optional exponent    3.5, -1e3
//   dates              YYYY-MM-DD
//   times              HH:MM:SS or HH:MM:SS.mmm
//   date-times         YYYY-MM-DDTHH:MM:SS[.mmm] (a space may stand for T)
//   logicals           true / false (any case)
//   text               UTF-8, stored in the table's code page
//   stored-bytes kinds the value bytes as hexadecimal
//   memo contents      memo text as text, blob kinds as hexadecimal (ParseMemoValue)
//   empty text         a blank field
// A value that does not fit its field is refused with the reason, never cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tbl.h"

// One field's value in the engine's value form, or for a dBASE number (its
// columns of every kind) the number whole; neither is a blank field.
struct TFieldValue {
  std::vector<uint8_t> Bytes;
  bool Whole = false;  // Number holds the value (TblSetNumber)
  TNumberValue Number;
  bool IsBlank() const { return Bytes.empty() && !Whole; }
};

// Parses text for field d of table h; encoding is the code page of Paradox and
// EJM text. Answers an empty string on success, else why the value does not fit.
std::string ParseFieldValue(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                            const std::string& encoding, TFieldValue* value);

// Parses text for a field whose content lies in a memo file (engine/memo.h): the
// content of a text memo in the table's code page (no length limit), of the other
// kinds as hexadecimal. Empty text is a blank memo. Answers an empty string on
// success, else why the value cannot be stored.
std::string ParseMemoValue(const TTableHandle* h, const TFieldDesc& d, std::string_view text,
                           const std::string& encoding, TFieldValue* value);

// Stores a parsed value into field d of a record image (blank: the family's
// blank bytes), in the form the family's other readers expect: dBASE fields are
// padded with spaces and numbers stand right-aligned, as dBASE programs write them.
// Answers the engine's result code.
TResult PutFieldValue(TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                      const TFieldValue& value);
// As PutFieldValue for the table's current record: the image and the record held
// (TblSetField).
TResult SetCurrentFieldValue(TTableHandle* h, const TFieldDesc& d, uint8_t* image,
                             const TFieldValue& value);

// Brings field d of a record image that the engine has just encoded into the
// family's usual form (see PutFieldValue); other families are left as they are.
void FinishStoredField(const TTableHandle* h, const TFieldDesc& d, uint8_t* image);

// The first field whose name (read in encoding) equals name, ignoring ASCII case,
// and that is not among taken (a table may name two fields alike); null if none.
const TFieldDesc* FindField(const TTableHandle* h, std::string_view name,
                            const std::string& encoding,
                            const std::vector<const TFieldDesc*>& taken = {});
