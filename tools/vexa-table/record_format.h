// Rendering of engine field values as text for the command-line tool: one cell
// per field, written as JSON or as a CSV cell.
//   integers, floats   numbers (floats shortest round-trip, whole ones below
//                      10^21 in plain digits: 100000); a dBASE number as its
//                      text says, whole (TblGetNumber); a FoxPro currency as its
//                      exact decimal, trailing zeros left out (12.34, -0.0001)
//   dates              "YYYY-MM-DD"
//   times              "HH:MM:SS.mmm"
//   date-times         "YYYY-MM-DDTHH:MM:SS.mmm"
//   logicals           true / false
//   text               UTF-8, decoded from the table's code page
//   memo contents      text kinds as text, the other kinds as lowercase hexadecimal
//   any other kind     the value bytes as lowercase hexadecimal
//   blank              null (JSON) / empty cell (CSV)
#pragma once

#include <string>
#include <vector>

#include "engine/tbl.h"
#include "base/codepage/codepage.h"

struct TCell {
  // ctHex: bytes as lowercase hex digits, text that CSV never quotes and JSON never escapes.
  // ctBytes: the bytes themselves, only for a reader that asks for them (TMemoReading).
  enum TType { ctNull, ctNumber, ctBool, ctText, ctHex, ctBytes } Type = ctNull;
  std::string Text;  // the number, "true"/"false", the UTF-8 text, the hex digits or the bytes
};

// The code page in which the table's text is read: windows-1251 for dBASE and
// Clarion (their text is translated by the engine); for FoxPro the one its
// language driver names; for Paradox and EJM windows-1250. A code page given
// (--encoding, not empty) stands instead for all but dBASE and Clarion.
std::string TableTextEncoding(const TTableHandle* h, const std::string& given);

// The field's name in UTF-8.
std::string FieldNameUtf8(const TFieldDesc& d, const std::string& encoding);

// How the columns whose content lies in a memo file are read.
struct TMemoReading {
  // True: the memo's content (text kinds as text, the others as hexadecimal),
  // read through TblGetMemo; false: the stored reference, as any other kind.
  bool Contents = true;
  // True: a memo's content of a kind that is not text comes as its bytes (ctBytes), for a
  // caller that stores bytes; false: as hexadecimal.
  bool ContentsAsBytes = false;
  // The record being read, for the problems below.
  int32_t RecNo = 0;
  // The memo cells that could not be read and were left blank, each as
  // "record N, field NAME: why" (the reason names the memo file); the caller
  // empties it. Lacking stays set once any memo could not be read.
  std::vector<std::string> Problems;
  bool Lacking = false;
};

// The value of field d in a record image, read through TblGetField, or for a
// memo field with memo (not null, Contents set) through TblGetMemo.
// False when the engine refuses the field (it does not lie inside the record).
bool ReadCell(TTableHandle* h, const TFieldDesc& d, const uint8_t* image,
              const std::string& encoding, TCell* cell, TMemoReading* memo = nullptr);

// ReadCell for many records of one table: the value's room is reused, and text of
// a single-byte code page is read through its table (TCodePageTable).
class TCellReader {
 public:
  // memo as for ReadCell: memo fields give their content when it asks for it.
  TCellReader(TTableHandle* h, std::string encoding, TMemoReading* memo = nullptr);
  bool Read(const TFieldDesc& d, const uint8_t* image, TCell* cell);
  // The cell of field d in row of a block decoded at once (TblNextBlockValues);
  // memo contents are read through the row's image. Number-text fields are read
  // whole when values asked for WholeNumbers, as the other Read reads them.
  void Read(const TFieldDesc& d, const TBlockValues& values, size_t row, TCell* cell);

 private:
  TTableHandle* h_;
  std::string encoding_;
  TMemoReading* memo_;
  TCodePageTable table_;
  std::vector<uint8_t> value_;
};

// Appends text as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, const std::string& text);
// Appends the cell as a JSON value.
void AppendJsonCell(std::string& out, const TCell& cell);
// Appends text as one RFC 4180 CSV cell (quoted when it holds , " CR or LF).
void AppendCsvText(std::string& out, const std::string& text);

// Appends {"recno": N, "values": {FIELD: VALUE, ...}} for one record image.
// firstText (may be null): the first field's value instead of the stored one, as
// UTF-8 text (a cut headword given whole). False when the engine refuses a field.
bool AppendJsonRecord(std::string& out, TTableHandle* h, int32_t recNo, const uint8_t* image,
                      const std::string& encoding, TMemoReading* memo = nullptr,
                      const std::string* firstText = nullptr);
