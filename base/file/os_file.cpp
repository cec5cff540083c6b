/*
 * Owns one POSIX descriptor and ties an flock to it, so holding the file open and holding its lock
 * are the same thing. Create, Open and CreateNew first close what was held, then store the new
 * descriptor in fd_ once its lock is granted; locks are requested without waiting, so a busy file
 * fails at once. Reads and writes go through two helper loops that turn short or interrupted
 * system calls into whole transfers. Seek, Read and Write share the descriptor's position, while
 * ReadAt and WriteAt take their own offset and leave it alone.
 */
#include "base/file/os_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

TOsFile::~TOsFile() { Close(); }

// The source is left at -1, so its destructor closes nothing and the lock passes on with the
// descriptor.
TOsFile::TOsFile(TOsFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TOsFile& TOsFile::operator=(TOsFile&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool TOsFile::Close() {
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;  // also drops the flock taken at open
  // Forgotten even when close fails: the number may already belong to another open, so a second
  // close could hit the wrong file.
  fd_ = -1;
  return ok;
}

bool TOsFile::Create(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Emptied only once held: a file another opener holds is left alone.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

namespace {

// The message for a lock another open holds.
constexpr const char* kHeldElsewhere =
    "the table is open in another program: a vexa-table append, set or delete, or the "
    "dictionary window, may be writing it";

// Inode numbers are unique within one device, hence both fields.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void Tell(std::string* why, const std::string& text) {
  if (why) *why = text;
}

// Why path cannot be opened, from errno after a failed stat or open.
std::string OpenFailure(const std::string& path, bool readOnly, int error) {
  if (error == ENOENT || error == ENOTDIR) return "no such file";
  // EACCES on a read-write open counts as read-only when the file can still be read; this must be
  // tested before the general EACCES case below.
  if (error == EROFS || (error == EACCES && !readOnly && ::access(path.c_str(), R_OK) == 0))
    return "the file is read-only";
  if (error == EACCES || error == EPERM) return "permission denied";
  return std::strerror(error);
}

// Replaced is the one outcome that Open tries again; Refused ends it.
enum class TLockedOpen { Done, Refused, Replaced };

// One try of TOsFile::Open: the descriptor in fd when Done.
TLockedOpen OpenLocked(const std::string& path, bool readOnly, bool exclusive, int* fd,
                       std::string* why) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    Tell(why, OpenFailure(path, readOnly, errno));
    return TLockedOpen::Refused;
  }
  if (!S_ISREG(named.st_mode)) {
    Tell(why, "not a regular file");
    return TLockedOpen::Refused;
  }
  // O_NONBLOCK: should a FIFO take the file's place after the check, the open returns at once.
  const int d = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
  if (d < 0) {
    Tell(why, OpenFailure(path, readOnly, errno));
    return TLockedOpen::Refused;
  }
  struct stat held {};
  TLockedOpen result = TLockedOpen::Done;
  // Checked again on the descriptor itself, since the name may have come to mean something else
  // between stat and open.
  if (::fstat(d, &held) != 0 || !S_ISREG(held.st_mode)) {
    Tell(why, "not a regular file");
    result = TLockedOpen::Refused;
  } else if (::flock(d, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    Tell(why, errno == EWOULDBLOCK ? kHeldElsewhere : std::strerror(errno));
    result = TLockedOpen::Refused;
  } else if (::stat(path.c_str(), &named) != 0 || !SameFile(named, held)) {
    // The lock is on the file that was opened, not on its name. If the name now leads to another
    // inode, later openers would lock that one and both sides would believe they hold the table.
    Tell(why, "another program put a new file in its place while it was being opened");
    result = TLockedOpen::Replaced;
  }
  if (result != TLockedOpen::Done) {
    ::close(d);
    return result;
  }
  (void)::fcntl(d, F_SETFL, ::fcntl(d, F_GETFL) & ~O_NONBLOCK);
  *fd = d;
  return result;
}

}  // namespace

bool TOsFile::Open(const std::string& path, bool readOnly, bool exclusive, std::string* why) {
  Close();
  if (why) why->clear();
  // fd_ stays -1 after a failed try, because OpenLocked writes it just when Done. Two replacements
  // in a row give up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const TLockedOpen r = OpenLocked(path, readOnly, exclusive, &fd_, why);
    if (r == TLockedOpen::Done) return true;
    if (r == TLockedOpen::Refused) return false;
  }
  return false;
}

bool TOsFile::CreateNew(const std::string& path, unsigned mode) {
  Close();
  // O_EXCL makes an existing name fail, a symbolic link included, so no existing file is touched;
  // the umask still applies to mode.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode));
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool TOsFile::Seek(int64_t offset, int32_t* reported) {
  // The position is reported in 32 bits, so 2147483647 is the largest offset accepted. One past
  // the end of the file is no error.
  if (fd_ < 0 || offset < 0 || offset > INT32_MAX) return false;
  off_t at = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
  if (at < 0) return false;
  if (reported) *reported = static_cast<int32_t>(at);
  return true;
}

namespace {

// Repeats readPart(into, count, doneSoFar) until n bytes arrived or the file ended;
// returns the count delivered, or -1 on failure. Interrupted calls are retried.
template <typename ReadPart>
int32_t ReadFully(void* buffer, int32_t n, ReadPart readPart) {
  int32_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < n) {
    ssize_t got = readPart(out + done, static_cast<size_t>(n - done), done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file: with 60 bytes left and n = 100, the first call gives 60, the next 0, and 60 is
    // returned. A short count is thus no failure.
    if (got == 0) break;
    done += static_cast<int32_t>(got);
  }
  return done;
}

}  // namespace

int32_t TOsFile::Read(void* buffer, int32_t n) {
  if (fd_ < 0 || n < 0) return -1;
  return ReadFully(buffer, n,
                   [this](char* into, size_t count, int32_t) { return ::read(fd_, into, count); });
}

int32_t TOsFile::ReadAt(int64_t offset, void* buffer, int32_t n) const {
  if (fd_ < 0 || n < 0 || offset < 0) return -1;
  // pread does not move the position, so done is added here: offset 4096 with 1000 bytes delivered
  // continues at 5096.
  return ReadFully(buffer, n, [this, offset](char* into, size_t count, int32_t done) {
    return ::pread(fd_, into, count, static_cast<off_t>(offset + done));
  });
}

namespace {

// Repeats writePart(from, count, doneSoFar) until all n bytes are written;
// false on failure, also when a call accepts no byte. Interrupted calls are retried.
template <typename WritePart>
bool WriteFully(const void* buffer, size_t n, WritePart writePart) {
  size_t done = 0;
  auto* in = static_cast<const char*>(buffer);
  while (done < n) {
    ssize_t put = writePart(in + done, n - done, done);
    if (put < 0 && errno == EINTR) continue;
    // Zero counts as failure, or the loop could spin forever. Bytes written before a failure stay
    // in the file.
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

bool TOsFile::Write(const void* buffer, int32_t n) {
  if (fd_ < 0 || n < 0) return false;
  return WriteFully(buffer, static_cast<size_t>(n), [this](const char* from, size_t count, size_t) {
    return ::write(fd_, from, count);
  });
}

bool TOsFile::WriteAt(int64_t offset, const void* buffer, size_t n) {
  if (fd_ < 0 || offset < 0) return false;
  return WriteFully(buffer, n, [this, offset](const char* from, size_t count, size_t done) {
    return ::pwrite(fd_, from, count, static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}

int64_t TOsFile::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}
