// A table's live records as one table of a SQLite database.
//   ftString                              TEXT
//   ftSmallint, ftInteger, ftAutoInc      INTEGER
//   ftBoolean                             INTEGER 1 / 0
//   ftFloat, ftCurrency                   REAL
//   ftDate, ftTime, ftDateTime            TEXT, ISO 8601 as `dump` prints them
//   memo, formatted memo (their content)  TEXT
//   blob, graphic, OLE (their content)    BLOB
//   any other kind                        BLOB, the value's stored bytes
//   blank                                 NULL
// Rows follow the storage order (rowid 1, 2, ...). The values are those of
// `dump --format json`.
#pragma once

#include <cstdint>
#include <string>

#include "engine/tbl.h"
#include "tools/vexa-table/record_format.h"

struct TSqliteExport {
  std::string DbPath;     // the database written
  std::string TableName;  // the table in it (replaced when it is there)
  std::string Encoding;   // code page the table's text is read in
  // How memo columns are read (record_format.h); null: their stored reference.
  TMemoReading* Memo = nullptr;
};

// Writes a copy of the database at DbPath (an empty one when there is none)
// with the table added, in one transaction, into a temporary file beside it,
// and renames that over DbPath only when everything is written: on any failure
// DbPath is as it was and no temporary file is left. Answers an empty string
// and the number of records written, or the failure.
std::string ExportToSqlite(TTableHandle* h, const TSqliteExport& e, int64_t* records);
