/*
 * Supports edits made directly in a table file. A failed open is explained by probing the file
 * system afterwards, and index detection combines header bytes with a look for files beside the
 * table. The journal records the file size when it is constructed, so it must exist before the
 * first write, and each range must be passed to Keep before it is overwritten. A finished edit
 * then ends in Commit, a failed one in Undo.
 */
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

#include "dataset/table_paths.h"
#include "engine/dbase.h"
#include "engine/head.h"
#include "engine/paradox.h"
#include "tools/vexa-table/command.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Why an existing file cannot be opened for writing alone, or empty when unknown.
std::string WhyNotWritable(const std::string& path) {
  // The order decides which cause is named: a missing file first, then a lock held elsewhere, then
  // permissions. The probe opens read-only so that a write-protected file can still be tested for
  // a lock.
  if (!Exists(path)) return "no such file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // closing releases a lock taken just now
    if (held) return "the table is open in another program";
  }
  if (::access(path.c_str(), W_OK) != 0) return "the file is read-only";
  return "";
}

// The side indexes the dataset would open beside the table at path: its own
// and that of its folded side index table, named by the dataset's rules.
std::vector<std::string> SideIndexPaths(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The folder keeps its slash: "data/a.db" splits into "data/" and "a.db", while a bare name
  // leaves it empty and the paths stay relative.
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  std::vector<std::string> paths{folder + IndexFileName(name)};
  const std::string folded = FoldedTableName(name);
  if (!folded.empty()) paths.push_back(folder + IndexFileName(folded));
  return paths;
}

}  // namespace

int EditRefused(const std::string& cmd, const std::string& message) {
  return ReportError(cmd, message, kExitRefused);
}

int OpenForWriting(const std::string& cmd, const std::string& path, THandlePtr& h) {
  const TResult r = TblOpen(path, false, true, h);
  if (r == tblOk) return 0;
  std::string message = TblResultMessage(r);
  if (r == tblCannotOpen) {
    const std::string why = WhyNotWritable(path);
    if (!why.empty()) message += " (" + why + ")";
  }
  return EditRefused(cmd, message);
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

TWriteJournal::TWriteJournal(TTableHandle* h) : h_(h), size_(h->FileHandle.Size()) {}

bool TWriteJournal::Keep(int64_t offset, int64_t n) {
  offset = std::max<int64_t>(offset, 0);
  // With a size of 100, Keep(90, 20) saves 10 bytes and Keep(100, 20) saves none yet succeeds,
  // since Undo cuts off appended bytes.
  n = std::min(n, size_ - offset);
  if (size_ < 0 || n <= 0) return size_ >= 0;
  TRange range{offset, std::vector<uint8_t>(static_cast<size_t>(n))};
  if (n > INT32_MAX ||
      h_->FileHandle.ReadAt(offset, range.Bytes.data(), static_cast<int32_t>(n)) != n)
    return false;
  kept_.push_back(std::move(range));
  return true;
}

bool TWriteJournal::Undo() {
  bool ok = ::ftruncate(h_->FileHandle.Descriptor(), size_) == 0;
  // Newest first, so that where ranges overlap the earliest copy is written last and wins. A
  // failed range doesn't stop the remaining ones from being restored.
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
    ok = h_->FileHandle.Seek(it->Offset) &&
         h_->FileHandle.Write(it->Bytes.data(), static_cast<int32_t>(it->Bytes.size())) && ok;
  return ::fsync(h_->FileHandle.Descriptor()) == 0 && ok;
}

bool TWriteJournal::Commit() { return ::fsync(h_->FileHandle.Descriptor()) == 0; }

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
