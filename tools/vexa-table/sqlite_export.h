// A table's live records as one table of a SQLite database.
//   ftString                              TEXT
//   ftSmallint, ftInteger, ftAutoInc      INTEGER
//   dBASE N and F without decimals        INTEGER (a number with a fraction stays REAL)
//   ftBoolean                             INTEGER 1 / 0
//   ftFloat, ftCurrency                   REAL
//   FoxPro currency (Y)                   TEXT, the exact decimal `dump` prints (12.34)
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

// Writes the table into the database at DbPath (a new one when there is none)
// in one SQLite transaction, so that the database changes only when everything
// is written and SQLite's own journal, write-ahead log and locks are honoured.
// A symbolic link is followed to its database; a folder, device, pipe or a
// link to nothing is refused, never replaced. A database created here is
// removed again when the export fails. Answers an empty string and the number
// of records written, or the failure.
std::string ExportToSqlite(TTableHandle* h, const TSqliteExport& e, int64_t* records);
