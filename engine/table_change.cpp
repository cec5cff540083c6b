#include "engine/table_change.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/block_chain.h"
#include "engine/bytes.h"
#include "engine/paradox.h"
#include "engine/tbl.h"

TTableChange::~TTableChange() {
  if (Active && !Copy.empty()) ::unlink(Copy.c_str());
}

TTableChange::TTableChange(TTableChange&& other) noexcept
    : Active(std::exchange(other.Active, false)),
      Original(std::move(other.Original)),
      Table(std::move(other.Table)),
      Copy(std::move(other.Copy)),
      RecordCount(other.RecordCount),
      DeletedCount(other.DeletedCount),
      FirstBlock(other.FirstBlock),
      LastBlock(other.LastBlock),
      Head(std::move(other.Head)) {}

namespace {

TResult Refuse(std::string* detail, TResult r, const std::string& why) {
  if (detail) *detail = why;
  return r;
}

// The table's file with symbolic links resolved, when path still names the
// file the handle holds; empty otherwise.
std::string HeldFile(const TTableHandle* h) {
  char* resolved = ::realpath(h->Path.c_str(), nullptr);
  if (!resolved) return "";
  std::string file = resolved;
  std::free(resolved);
  struct stat named {
  }, held{};
  if (::stat(file.c_str(), &named) != 0 || ::fstat(h->FileHandle.Descriptor(), &held) != 0 ||
      named.st_dev != held.st_dev || named.st_ino != held.st_ino)
    return "";
  return file;
}

// Copies every byte of from into to; false on failure.
bool CopyBytes(const TOsFile& from, TOsFile& to) {
  std::vector<uint8_t> chunk(1 << 16);
  int64_t at = 0;
  for (;;) {
    const int32_t n = from.ReadAt(at, chunk.data(), static_cast<int32_t>(chunk.size()));
    if (n < 0) return false;
    if (n == 0) return true;
    if (!to.WriteAt(at, chunk.data(), static_cast<size_t>(n))) return false;
    at += n;
  }
}

// Makes the copy beside file, holding it exclusively, with the table's mode and owner.
TResult MakeCopy(TTableHandle* h, const std::string& copyPath, TOsFile* copy, std::string* detail) {
  struct stat st {};
  if (::fstat(h->FileHandle.Descriptor(), &st) != 0) return tblCannotRead;
  ::unlink(copyPath.c_str());  // left by a run that was stopped: this one holds the table alone
  if (!copy->CreateNew(copyPath, st.st_mode & 07777))
    return Refuse(detail, tblCannotWrite,
                  "cannot create a file beside the table: " + std::string(std::strerror(errno)));
  (void)::fchown(copy->Descriptor(), st.st_uid, st.st_gid);  // kept where allowed
  (void)::fchmod(copy->Descriptor(), st.st_mode & 07777);
  if (!CopyBytes(h->FileHandle, *copy)) {
    ::unlink(copyPath.c_str());
    return Refuse(detail, tblCannotWrite,
                  "cannot copy the table: " + std::string(std::strerror(errno)));
  }
  return tblOk;
}

}  // namespace

TResult TblChainAllowsChange(TTableHandle* h, TChainReport* report) {
  const TResult r = TblCheckBlockChain(h, report);
  if (r == tblInvalidFile && report->Check == chainCountDiffers) return tblOk;
  return r;
}

namespace {

// A Paradox record count that disagrees with a sound chain is put right in the
// handle's file; any other damage refuses the change.
TResult CheckChain(TTableHandle* h, std::string* detail) {
  TChainReport report;
  const TResult r = TblChainAllowsChange(h, &report);
  if (r != tblOk)
    return Refuse(detail, r, report.Message.empty() ? TblResultMessage(r) : report.Message);
  if (report.Check != chainCountDiffers) return tblOk;
  uint8_t count[4];
  (void)WriteU32LE(count, 0, static_cast<uint32_t>(report.Records));  // four bytes: cannot fail
  if (!h->FileHandle.WriteAt(kPdxRecordsAt, count, sizeof count)) return tblCannotWrite;
  h->RecordCount = static_cast<int32_t>(report.Records);
  std::memcpy(h->Head.data() + kPdxRecordsAt, count, sizeof count);
  return tblOk;
}

void Keep(TTableHandle* h) {
  TTableChange& c = h->Change;
  c.RecordCount = h->RecordCount;
  c.DeletedCount = h->DeletedCount;
  c.FirstBlock = h->FirstBlock;
  c.LastBlock = h->LastBlock;
  c.Head = h->Head;
}

// Lowers the lock back to shared when the handle was opened shared.
void RestoreSharing(TTableHandle* h) {
  if (!h->Exclusive) (void)::flock(h->FileHandle.Descriptor(), LOCK_SH | LOCK_NB);
}

}  // namespace

std::string TblWriteFailure(TResult r) {
  if ((r != tblCannotWrite && r != tblCannotSeek) || errno == 0) return "";
  return std::strerror(errno);
}

TResult TblBeginChange(TTableHandle* h, std::string* detail) {
  if (detail) detail->clear();
  if (!h || h->Change.Active || !h->FileHandle.IsOpen()) return tblInvalidHandle;
  if (h->ReadOnly) return tblCannotWrite;
  if (!h->Exclusive && ::flock(h->FileHandle.Descriptor(), LOCK_EX | LOCK_NB) != 0)
    return Refuse(detail, tblCannotOpen, "the table is open in another program");
  const std::string file = HeldFile(h);
  if (file.empty()) {
    RestoreSharing(h);
    return Refuse(detail, tblCannotOpen,
                  "another program put a new file in the table's place");
  }
  const size_t slash = file.rfind('/');
  const std::string copyPath =
      file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".vexa-new";
  TOsFile copy;
  if (TResult r = MakeCopy(h, copyPath, &copy, detail)) {
    RestoreSharing(h);
    return r;
  }
  TTableChange& c = h->Change;
  Keep(h);
  c.Active = true;
  c.Table = file;
  c.Copy = copyPath;
  c.Original = std::move(h->FileHandle);
  h->FileHandle = std::move(copy);
  TblForgetRecNoMap(h);
  if (TResult r = CheckChain(h, detail)) {
    TblCancelChange(h);
    return r;
  }
  return tblOk;
}

TResult TblCommitChange(TTableHandle* h, std::string* detail) {
  if (!h || !h->Change.Active) return tblInvalidHandle;
  TTableChange& c = h->Change;
  if (::fsync(h->FileHandle.Descriptor()) != 0 || ::rename(c.Copy.c_str(), c.Table.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    TblCancelChange(h);
    return Refuse(detail, tblCannotWrite, "cannot put the changed table in place (" + why + ")");
  }
  c.Active = false;
  c.Original.Close();  // drops the old file's lock; openers waiting on it see the new file
  RestoreSharing(h);
  const std::string folder = c.Table.substr(0, c.Table.rfind('/') + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);  // the rename is done; this only hastens its way to the disk
    ::close(fd);
  }
  return tblOk;
}

void TblCancelChange(TTableHandle* h) {
  if (!h || !h->Change.Active) return;
  TTableChange& c = h->Change;
  ::unlink(c.Copy.c_str());
  c.Active = false;
  h->FileHandle = std::move(c.Original);
  RestoreSharing(h);
  h->RecordCount = c.RecordCount;
  h->DeletedCount = c.DeletedCount;
  h->FirstBlock = c.FirstBlock;
  h->LastBlock = c.LastBlock;
  h->Head = c.Head;
  TblForgetRecNoMap(h);
  TblFirst(h);  // the buffered block may show the dropped change
}
