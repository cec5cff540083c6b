/*
 * Opens a table's memo file for the subcommands, reports trouble on stderr, and lets a failed memo
 * write be undone. Reading goes on after a failed open, while writing stops with an exit code. A
 * TMemoJournal must be made after the memo file is opened and before the first memo is written.
 */
#include "tools/vexa-table/memo_access.h"

#include <cstdio>

#include "engine/memo.h"
#include "tools/vexa-table/command.h"

void OpenMemoForReading(const std::string& cmd, TTableHandle* h, const std::string& path) {
  std::string detail;
  if (TblOpenMemo(h, path, false, &detail) == tblOk) return;
  std::fprintf(stderr, "vexa-table %s: warning: %s; memo contents kept in it are left blank\n",
               cmd.c_str(), detail.c_str());
}

void ReportMemoProblems(const std::string& cmd, TMemoReading& memo) {
  for (const std::string& p : memo.Problems)
    std::fprintf(stderr, "vexa-table %s: warning: %s\n", cmd.c_str(), p.c_str());
  memo.Problems.clear();
}

int OpenMemoForWriting(const std::string& cmd, TTableHandle* h, const std::string& path) {
  std::string detail;
  const TResult r = TblOpenMemo(h, path, true, &detail);
  if (r == tblOk) return kExitOk;
  std::fprintf(stderr, "vexa-table %s: %s; nothing written\n", cmd.c_str(),
               detail.empty() ? TblResultMessage(r) : detail.c_str());
  return kExitRefused;
}

namespace {
constexpr int32_t kKeptHead = 32;  // covers the dBASE next free block and the .MB count
}  // namespace

TMemoJournal::TMemoJournal(TTableHandle* h) : h_(h), size_(TblMemoFileSize(h)) {
  if (size_ < 0) return;
  head_.assign(kKeptHead, 0);
  const int32_t got = h->Memo.File.ReadAt(0, head_.data(), kKeptHead);
  // A file shorter than 32 bytes leaves only the bytes really read, so Undo does not write padding
  // zeros into it.
  head_.resize(got > 0 ? static_cast<size_t>(got) : 0);
}

bool TMemoJournal::Undo() {
  if (size_ < 0) return true;
  // The header goes back only if the cut succeeded.
  return TblCutMemoFile(h_, size_) && h_->Memo.File.WriteAt(0, head_.data(), head_.size());
}
