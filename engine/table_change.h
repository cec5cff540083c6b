// Changes of a table made whole or not at all. TblBeginChange copies the
// table's file beside it (a symbolic link is followed to the file) and points
// the handle at the copy, so that every write of the change lands there;
// TblCommitChange makes the copy durable and renames it over the table in one
// step. A program stopped at any moment (killed, power lost) leaves either the
// old table or the whole new one, never a mix, as every reader sees it. The
// copy has a fixed name that only the holder of the table's exclusive lock
// uses (".NAME.vexa-new"), so a copy left by a killed run is removed by the next.
//
// Every family's writers use it: the command-line tool's set, delete and append,
// and the dataset's post, delete and insert.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/file/os_file.h"

struct TTableHandle;
struct TChainReport;
using TResult = uint16_t;

// The state of a change under way, held by its table handle. Until the change
// is committed the copy is removed with the handle.
struct TTableChange {
  TTableChange() = default;
  ~TTableChange();
  TTableChange(const TTableChange&) = delete;
  TTableChange& operator=(const TTableChange&) = delete;
  // The moved-from change is no longer under way (its copy belongs to the new holder).
  TTableChange(TTableChange&& other) noexcept;
  TTableChange& operator=(TTableChange&& other) = delete;

  bool Active = false;
  TOsFile Original;   // the table's own file, held (with its lock) until the change ends
  std::string Table;  // the table's file, symbolic links resolved
  std::string Copy;   // the copy the writes go to
  // The handle's counters and header as they were, for TblCancelChange.
  int32_t RecordCount = 0, DeletedCount = 0, FirstBlock = 0, LastBlock = 0;
  std::vector<uint8_t> Head;
};

// Starts a change: needs a handle opened for writing and no change under way
// (else tblInvalidHandle). The handle's lock is taken exclusively for the change when it was
// opened shared. A Paradox header record count that disagrees with its sound
// block chain (left so by an older writer killed half-way) is put right in the
// copy. Results: tblOk; tblCannotOpen when the lock is held elsewhere or the path no longer
// names the handle's file; tblCannotRead or tblCannotWrite when the copy cannot be read or made.
// detail (when given) receives the cause in words on a refusal.
TResult TblBeginChange(TTableHandle* h, std::string* detail = nullptr);
// Checks the block chain as TblBeginChange does: tblOk when the chain is sound or
// only the header's record count disagrees with it (a change puts that right), else
// the refusal of TblCheckBlockChain, with report saying which check failed.
TResult TblChainAllowsChange(TTableHandle* h, TChainReport* report);
// Makes the copy durable and puts it in the table's place; the handle goes on
// with the new file. On a failure the change is cancelled and the table is as
// it was. Results: tblOk; tblInvalidHandle without a change under way; tblCannotWrite when it
// fails.
TResult TblCommitChange(TTableHandle* h, std::string* detail = nullptr);
// Drops the copy: the table and the handle's counters are as they were before
// TblBeginChange; the handle holds no block (step or position it anew).
void TblCancelChange(TTableHandle* h);

// What a failed write of a change says in words: the system's cause (disk
// full, ...) for tblCannotSeek and tblCannotWrite, else empty. Read it right after the failure.
std::string TblWriteFailure(TResult r);

// Runs write (a callable giving a TResult) as one change: begun, then
// committed when write gives tblOk, cancelled otherwise. Gives the first failure.
template <typename TWrite>
TResult TblChangeWhole(TTableHandle* h, TWrite write, std::string* detail = nullptr) {
  if (TResult r = TblBeginChange(h, detail)) return r;
  if (TResult r = write()) {
    if (detail) *detail = TblWriteFailure(r);
    TblCancelChange(h);
    return r;
  }
  return TblCommitChange(h, detail);
}
