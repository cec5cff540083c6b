/*
 * Reads a file once from front to back and gives out its text, unpacking gzip on the way. Open
 * must succeed before Read: it fills raw_ and tells by the first two bytes whether Read goes
 * through ReadPlain or ReadGzip. Both take the bytes between rawAt_ and rawEnd_ and call Fill when
 * none are left. Fail records a failure for good, so later reads return -1. ReadWholeSource runs
 * such a stream to its end into one string.
 */
#include "dictionary/source_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr unsigned char kGzipMagic[] = {0x1F, 0x8B};

std::string MiB(int64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

TSourceStream::~TSourceStream() {
  // Set only once inflateInit2 has succeeded, so inflateEnd never gets a state that was not set
  // up.
  if (inflating_) inflateEnd(&z_);
  if (fd_ >= 0) ::close(fd_);
}

int64_t TSourceStream::Fail(const std::string& why) {
  // The first reason is kept, as later ones may only follow from it.
  if (!failed_) error_ = path_ + ": " + why;
  failed_ = true;
  return -1;
}

bool TSourceStream::Open(const std::string& path, std::string* error) {
  path_ = path;
  // O_NONBLOCK: a FIFO no program writes to yet is opened at once, and waited on
  // by Fill for a bounded time only.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  waited_ = !S_ISREG(st.st_mode);
  // Fill polls only what is not a regular file, so a regular file goes back to plain blocking
  // reads.
  if (!waited_) (void)::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  if (S_ISDIR(st.st_mode)) {
    *error = path + " is a folder, not a dictionary file";
    return false;
  }
  fileSize_ = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  // This first piece shows whether the file is empty and what format it has. It stays in raw_ for
  // Read, since a pipe cannot be rewound.
  if (!Fill()) {
    *error = failed_ ? error_ : path + " is empty";
    return false;
  }
  gzip_ = rawEnd_ >= 2 && raw_[0] == kGzipMagic[0] && raw_[1] == kGzipMagic[1];
  if (gzip_) {
    // 16 + 15: a gzip wrapper, whose trailer inflate checks (CRC-32 and length).
    if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) {
      *error = "cannot unpack " + path + ": zlib refuses to start";
      return false;
    }
    inflating_ = true;
  }
  return true;
}

bool TSourceStream::Fill() {
  rawAt_ = rawEnd_ = 0;
  for (;;) {
    if (waited_) {
      pollfd p{fd_, POLLIN, 0};
      // The time runs anew for each wait, so a slow pipe is read on as long as something comes
      // within the limit.
      const int ready = ::poll(&p, 1, kSourceStallSeconds * 1000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        Fail("no data came for " + std::to_string(kSourceStallSeconds) +
             " seconds; reading stopped");
        return false;
      }
    }
    const ssize_t n = ::read(fd_, raw_.data(), raw_.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      Fail(std::string("cannot read: ") + std::strerror(errno));
      return false;
    }
    rawEnd_ = static_cast<size_t>(n);
    fileRead_ += n;
    return n > 0;
  }
}

int64_t TSourceStream::Read(char* buffer, size_t n) {
  if (failed_) return -1;
  const int64_t got = gzip_ ? ReadGzip(buffer, n) : ReadPlain(buffer, n);
  if (got < 0) return got;
  text_ += got;
  // Counts unpacked text, so a small compressed file cannot grow without bound. Exactly
  // kMaxSourceText bytes still pass.
  if (text_ > kMaxSourceText)
    return Fail("more than " + MiB(kMaxSourceText) +
                " of text; a source file is read up to that size and refused beyond");
  return got;
}

int64_t TSourceStream::ReadPlain(char* buffer, size_t n) {
  // Hands out at most what raw_ holds, so a count below n does not mean the end; only 0 does.
  if (rawAt_ == rawEnd_ && !Fill()) return failed_ ? -1 : 0;
  const size_t take = std::min(n, rawEnd_ - rawAt_);
  std::memcpy(buffer, raw_.data() + rawAt_, take);
  rawAt_ += take;
  return static_cast<int64_t>(take);
}

// Unpacks until some text comes out. Each member must run to its trailer; a
// further member may follow (as gzip writes them), nothing else.
int64_t TSourceStream::ReadGzip(char* buffer, size_t n) {
  z_.next_out = reinterpret_cast<Bytef*>(buffer);
  // The cap keeps a large size_t from being cut off when it is turned into zlib's narrower uInt.
  z_.avail_out = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
  const uInt room = z_.avail_out;
  // inflate can use up input, such as a header, without giving text. Returning then would yield 0,
  // which callers take for the end.
  while (z_.avail_out == room && room > 0) {
    if (rawAt_ == rawEnd_ && !Fill()) {
      if (failed_) return -1;
      // The file may end only where a member has ended; anywhere else data is missing.
      if (memberEnded_) return 0;
      return Fail("damaged or cut short (the compressed data ends before its end)");
    }
    if (memberEnded_) {
      // One byte is enough here, since raw_ may hold no more yet; inflate checks the rest of the
      // header.
      if (raw_[rawAt_] != kGzipMagic[0])
        return Fail("damaged (bytes that are no gzip data follow the compressed data)");
      inflateReset(&z_);
      memberEnded_ = false;
    }
    z_.next_in = raw_.data() + rawAt_;
    z_.avail_in = static_cast<uInt>(rawEnd_ - rawAt_);
    const int rc = inflate(&z_, Z_NO_FLUSH);
    // What inflate left unused stays for the next round: with 100 bytes in raw_ and 30 unused,
    // rawAt_ becomes 70.
    rawAt_ = rawEnd_ - z_.avail_in;
    if (rc == Z_STREAM_END) {
      memberEnded_ = true;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      return Fail(std::string("damaged or cut short (") + (z_.msg ? z_.msg : "bad data") + ")");
    }
  }
  return static_cast<int64_t>(room - z_.avail_out);
}

bool ReadWholeSource(const std::string& path, std::string* out, std::string* error) {
  TSourceStream in;
  if (!in.Open(path, error)) return false;
  out->clear();
  // A compressed file's size does not tell the size of its text, and a pipe reports 0, so neither
  // is used to reserve.
  if (in.FileSize() > 0 && !in.Compressed())
    out->reserve(static_cast<size_t>(std::min(in.FileSize(), kMaxSourceText)));
  std::vector<char> chunk(1 << 16);
  // On a failure out keeps the text read so far, so callers must go by the result.
  for (int64_t n; (n = in.Read(chunk.data(), chunk.size())) != 0;) {
    if (n < 0) {
      *error = in.Error();
      return false;
    }
    out->append(chunk.data(), static_cast<size_t>(n));
  }
  return true;
}
