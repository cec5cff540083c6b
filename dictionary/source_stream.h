// One dictionary source file read once, front to back, as a stream of its
// text: a plain file as it is, a gzip or dictzip file unpacked on the way and
// checked to its end (every member's trailer: CRC-32 and length). A file is
// opened once and never sought, so a pipe or a device reads like a file (one
// that stalls is given up after kSourceStallSeconds); the text of one file is
// read up to kMaxSourceText bytes and refused beyond.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// How long a source that is not a regular file (a pipe, a device) may give no
// data before reading stops with an error.
constexpr int kSourceStallSeconds = 10;

// The most text (after unpacking) one source file may give.
constexpr int64_t kMaxSourceText = int64_t{256} << 20;

class TSourceStream {
 public:
  TSourceStream() = default;
  ~TSourceStream();
  TSourceStream(const TSourceStream&) = delete;
  TSourceStream& operator=(const TSourceStream&) = delete;

  // Opens path. False (error set) when it cannot be opened, is a folder or is empty.
  bool Open(const std::string& path, std::string* error);
  // Copies up to n bytes of text into buffer; returns the count, 0 at the end.
  // -1 (Error() tells why, naming the file) when reading fails, the compressed
  // data is damaged or cut short, or the text passes kMaxSourceText.
  int64_t Read(char* buffer, size_t n);
  const std::string& Error() const { return error_; }
  bool Compressed() const { return gzip_; }
  // The file's size when it is a regular file, else 0; and how much of it was read.
  int64_t FileSize() const { return fileSize_; }
  int64_t FileOffset() const { return fileRead_; }
  const std::string& Path() const { return path_; }

 private:
  int64_t ReadPlain(char* buffer, size_t n);
  int64_t ReadGzip(char* buffer, size_t n);
  bool Fill();  // more bytes of the file into raw_; false at its end or on failure
  int64_t Fail(const std::string& why);

  int fd_ = -1;
  bool waited_ = false;  // not a regular file: every read waits at most kSourceStallSeconds
  std::string path_, error_;
  std::vector<unsigned char> raw_ = std::vector<unsigned char>(1 << 17);
  size_t rawAt_ = 0, rawEnd_ = 0;
  bool gzip_ = false, inflating_ = false, memberEnded_ = false, failed_ = false;
  z_stream z_{};
  int64_t text_ = 0, fileSize_ = 0, fileRead_ = 0;
};

// The whole text of a source file (at most kMaxSourceText bytes), checked as
// TSourceStream checks it. False with error set.
bool ReadWholeSource(const std::string& path, std::string* out, std::string* error);
