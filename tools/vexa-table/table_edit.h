// What the writing subcommands (append, set, delete) share: opening a table for
// writing alone, telling whether an index depends on the records, finding a
// record by its number, and undoing a write that failed half-way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tbl.h"

// Prints "vexa-table <cmd>: <message>" on stderr and answers kExitRefused.
int EditRefused(const std::string& cmd, const std::string& message);

// Opens path for writing with exclusive sharing, so that a table open in any
// other program is refused. On failure prints the engine's message with the
// reason (no such file, open in another program, read-only) and answers
// kExitRefused; answers 0 when open.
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

// Byte ranges of a table kept before a write, and its size, so that a write that
// fails half-way can be taken back: the file is cut to its old size and the kept
// bytes are written again.
class TWriteJournal {
 public:
  explicit TWriteJournal(TTableHandle* h);
  // Keeps the bytes at offset (clipped to the file); false when they cannot be read.
  bool Keep(int64_t offset, int64_t n);
  // Puts the file back as it was; false when that fails too.
  bool Undo();
  // Makes the changes durable; false when the system refuses.
  bool Commit();

 private:
  struct TRange {
    int64_t Offset;
    std::vector<uint8_t> Bytes;
  };
  TTableHandle* h_;
  int64_t size_;
  std::vector<TRange> kept_;
};

// A copy of a table that is changed in its stead and put in its place by one
// rename once complete, so that a program stopped at any moment (killed, power
// lost) leaves either the old table or the whole new one, never a mix. The copy
// lies beside the table (a symbolic link is followed to it) under a fixed name
// that only the holder of the table's exclusive lock uses, so a copy left by a
// killed run is removed by the next. Until Replace succeeds the destructor
// removes the copy and the table is untouched.
class TTableCopy {
 public:
  TTableCopy() = default;
  ~TTableCopy();
  TTableCopy(const TTableCopy&) = delete;
  TTableCopy& operator=(const TTableCopy&) = delete;

  // Copies the table open at h (found at path) and opens the copy for writing
  // as copy. Answers an empty string or what failed.
  std::string Make(const std::string& path, TTableHandle* h, THandlePtr& copy);
  // Closes copy, makes it durable and renames it over the table. Answers an
  // empty string or what failed (the table is then as it was).
  std::string Replace(THandlePtr& copy);

 private:
  std::string table_, path_;  // the table's own file, and the copy
};

// Parses a record number argument: a whole number from 1 to INT32_MAX.
bool ParseRecordNumber(const std::string& text, int32_t* recNo);
