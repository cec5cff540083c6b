// What the subcommands share about memo files: opening the one beside a table
// and telling the user about memos that cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tbl.h"
#include "tools/vexa-table/record_format.h"

// Opens the memo file of the table at path for reading, when the table has memo
// fields. A memo file that is missing or cannot be opened is not an error here:
// a warning "vexa-table CMD: warning: ..." goes to stderr, and the memos that lie
// in it read as blank cells (reported by ReportMemoProblems).
void OpenMemoForReading(const std::string& cmd, TTableHandle* h, const std::string& path);

// Prints every problem gathered in memo as "vexa-table CMD: warning: ..." on
// stderr and empties the list. (A missing memo file is warned about once, when
// it is opened, and not again for every record.)
void ReportMemoProblems(const std::string& cmd, TMemoReading& memo);

// Opens the memo file of the table at path for writing (exclusive sharing), for
// set and append that store memo contents. Prints "vexa-table CMD: ..." and
// returns kExitRefused when it is missing or cannot be opened; 0 when open.
int OpenMemoForWriting(const std::string& cmd, TTableHandle* h, const std::string& path);

// The memo file's size and the head of its header (next free block, modification
// count), kept before memos are written, so that a write that fails half-way can
// be taken back. Keeps nothing when no memo file is open.
class TMemoJournal {
 public:
  explicit TMemoJournal(TTableHandle* h);
  // Cuts the file to its old size and writes the kept header bytes back.
  bool Undo();

 private:
  TTableHandle* h_;
  int64_t size_ = -1;
  std::vector<uint8_t> head_;
};
