#include "tools/vexa-table/table_edit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/block_chain.h"
#include "engine/companion_names.h"
#include "engine/dbase.h"
#include "engine/head.h"
#include "engine/paradox.h"
#include "tools/vexa-table/command.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The side indexes the dataset would open beside the table at path: its own
// and that of its folded side index table (engine/companion_names.h).
std::vector<std::string> SideIndexPaths(const std::string& path) {
  const TCompanionNames names = TblCompanionNames(path);
  std::vector<std::string> paths{names.SideIndex};
  if (!names.FoldedIndex.empty()) paths.push_back(names.FoldedIndex);
  return paths;
}

}  // namespace

int EditRefused(const std::string& cmd, const std::string& message) {
  return ReportError(cmd, message, kExitRefused);
}

int OpenForWriting(const std::string& cmd, const std::string& path, THandlePtr& h) {
  std::string why;
  const TResult r = TblOpen(path, false, true, h, &why);
  if (r != tblOk)
    return EditRefused(cmd,
                       std::string(TblResultMessage(r)) + (why.empty() ? "" : " (" + why + ")"));
  // Refused before any input is read, by the rule the change itself applies.
  TChainReport chain;
  const TResult damage = TblChainAllowsChange(h.get(), &chain);
  if (damage == tblOk) return 0;
  TblClose(h);
  return EditRefused(cmd, RefusalText(damage, chain.Message) + "; the table is as it was");
}

TTableIndex TableIndex(const TTableHandle* h, const std::string& path) {
  TTableIndex index;
  const TBytes head(h->Head);
  if (IsParadoxFamily(h->Format)) {
    // A file type 0 is a keyed table; the key-field count says how many fields the key holds.
    const uint8_t type = HeadU8<kPdxFileTypeAt>(head);
    const uint16_t keys = HeadU16LE<kPdxKeyFieldsAt>(head);
    // A type 0 table whose key count reads 0 is still given one key field, so KeyFields is at
    // least 1 here.
    if (type == 0 || keys > 0) index = TTableIndex{true, std::max<int>(keys, 1), "a primary index"};
  }
  if (IsDBaseFamily(h->Format) && (HeadU8<kDbfFlagsAt>(head) & 1))
    index = TTableIndex{true, -1, "a production index"};
  for (const std::string& side : SideIndexPaths(path)) {
    // An index found in the header takes precedence; otherwise the first side file that exists is
    // reported, with field 1 as its key.
    if (!index.Present && Exists(side)) index = TTableIndex{true, 1, "a side index (" + side + ")"};
  }
  return index;
}

TResult GoToRecord(TTableHandle* h, int32_t recNo, std::vector<uint8_t>& image) {
  image.assign(size_t{h->DataSize} + 1, 0);
  TRecordInfo info;
  TblFirst(h);
  TResult r;
  while ((r = TblNext(h, image.data(), &info)) == tblOk)
    if (info.RecNo == recNo) return tblOk;
  if (r != tblAtEnd || IsParadoxFamily(h->Format) || h->RecordSize == 0) return r;
  // The sequential families keep deleted records in place: is recNo one of them?
  const int64_t position = int64_t{h->DataStart} + (int64_t{recNo} - 1) * h->RecordSize;
  // The offset is computed in 64 bits and checked before it is narrowed for TblGotoPosition. With
  // data at 100 and 20-byte records, record 3 starts at 140 and needs a file of at least 160
  // bytes.
  if (position + h->RecordSize > h->FileHandle.Size() || position > INT32_MAX) return tblAtEnd;
  if (TblGotoPosition(h, static_cast<int32_t>(position)) != tblOk) return tblAtEnd;
  return TblCurrent(h, nullptr, nullptr) == tblRecordDeleted ? tblRecordDeleted : tblAtEnd;
}

bool ParseRecordNumber(const std::string& text, int32_t* recNo) {
  // Ten digits at most keep atoll from overflowing; 2147483648 passes here and is refused by the
  // range check.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long long v = std::atoll(text.c_str());
  if (v < 1 || v > INT32_MAX) return false;
  *recNo = static_cast<int32_t>(v);
  return true;
}
