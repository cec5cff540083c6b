// What the writing subcommands (append, set, delete) share: opening a table for
// writing alone, telling whether an index depends on the records and finding a
// record by its number. Their writes go through TblChangeWhole (engine/table_change.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tbl.h"

// Prints "vexa-table <cmd>: <message>" on stderr and returns kExitRefused.
int EditRefused(const std::string& cmd, const std::string& message);

// Opens path for writing with exclusive sharing, so that a table open in any
// other program is refused. On failure prints the engine's message with the
// reason (no such file, open in another program, read-only) and returns
// kExitRefused, as it does for a damaged block chain (a wrong record count alone
// is put right by the change); returns 0 when open.
int OpenForWriting(const std::string& cmd, const std::string& path, THandlePtr& h);

// The index that depends on a table's records.
struct TTableIndex {
  bool Present = false;
  // Fields 1..KeyFields are its keys; -1 when the keys are not known (every field counts).
  int KeyFields = 0;
  std::string What;  // "a primary index", ... for messages
};
// A keyed Paradox table, a side index file beside the table (its name up to the
// first '.' + ".dx"), or a dBASE table whose header names a production index.
TTableIndex TableIndex(const TTableHandle* h, const std::string& path);

// Makes live record recNo (as `dump` numbers records) current and copies its
// image out. Answers 0; 16 for a record that is deleted; 12 when there is none.
TResult GoToRecord(TTableHandle* h, int32_t recNo, std::vector<uint8_t>& image);

// Parses a record number argument: a whole number from 1 to INT32_MAX.
bool ParseRecordNumber(const std::string& text, int32_t* recNo);
