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

// Why an existing file cannot be opened for writing alone, or empty when unknown.
std::string WhyNotWritable(const std::string& path) {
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
    if (type == 0 || keys > 0) index = TTableIndex{true, std::max<int>(keys, 1), "a primary index"};
  }
  if (IsDBaseFamily(h->Format) && (HeadU8<kDbfFlagsAt>(head) & 1))
    index = TTableIndex{true, -1, "a production index"};
  for (const std::string& side : SideIndexPaths(path)) {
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
  if (position + h->RecordSize > h->FileHandle.Size() || position > INT32_MAX) return tblAtEnd;
  if (TblGotoPosition(h, static_cast<int32_t>(position)) != tblOk) return tblAtEnd;
  return TblCurrent(h, nullptr, nullptr) == tblRecordDeleted ? tblRecordDeleted : tblAtEnd;
}

TWriteJournal::TWriteJournal(TTableHandle* h) : h_(h), size_(h->FileHandle.Size()) {}

bool TWriteJournal::Keep(int64_t offset, int64_t n) {
  offset = std::max<int64_t>(offset, 0);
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
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
    ok = h_->FileHandle.Seek(it->Offset) &&
         h_->FileHandle.Write(it->Bytes.data(), static_cast<int32_t>(it->Bytes.size())) && ok;
  return ::fsync(h_->FileHandle.Descriptor()) == 0 && ok;
}

bool TWriteJournal::Commit() { return ::fsync(h_->FileHandle.Descriptor()) == 0; }

namespace {

// Writes all of bytes to fd; false on failure.
bool WriteAll(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

// Copies the file at from into fd; false on failure.
bool CopyInto(const std::string& from, int fd) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::vector<char> chunk(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(fd, chunk.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ok;
}

// Makes a rename in the folder of path durable.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);  // the rename is done; this only hastens its way to the disk
  ::close(fd);
}

}  // namespace

TTableCopy::~TTableCopy() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::string TTableCopy::Make(const std::string& path, TTableHandle* h, THandlePtr& copy) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return TblResultMessage(tblCannotOpen);
  table_ = resolved;
  std::free(resolved);
  const size_t slash = table_.rfind('/');
  const std::string copyPath = table_.substr(0, slash + 1) + "." + table_.substr(slash + 1) + ".vexa-new";
  struct stat st;
  if (::fstat(h->FileHandle.Descriptor(), &st) != 0) return TblResultMessage(tblCannotRead);
  ::unlink(copyPath.c_str());  // left by a run that was stopped: this one holds the table alone
  const int fd = ::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        st.st_mode & 07777);
  if (fd < 0)
    return "cannot create a file beside the table (" + std::string(std::strerror(errno)) + ")";
  path_ = copyPath;
  (void)::fchown(fd, st.st_uid, st.st_gid);  // kept where allowed; the mode is kept always
  (void)::fchmod(fd, st.st_mode & 07777);
  const bool copied = CopyInto(table_, fd);
  const bool closed = ::close(fd) == 0;
  if (!copied || !closed) return TblResultMessage(tblCannotWrite);
  const TResult r = TblOpen(path_, false, true, copy);
  return r == tblOk ? "" : TblResultMessage(r);
}

std::string TTableCopy::Replace(THandlePtr& copy) {
  const bool synced = ::fsync(copy->FileHandle.Descriptor()) == 0;
  const TResult closed = TblClose(copy);
  if (!synced || closed != tblOk) return TblResultMessage(tblCannotWrite);
  if (::rename(path_.c_str(), table_.c_str()) != 0)
    return "cannot put the new table in place (" + std::string(std::strerror(errno)) + ")";
  path_.clear();
  SyncFolderOf(table_);
  return "";
}

bool ParseRecordNumber(const std::string& text, int32_t* recNo) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long long v = std::atoll(text.c_str());
  if (v < 1 || v > INT32_MAX) return false;
  *recNo = static_cast<int32_t>(v);
  return true;
}
