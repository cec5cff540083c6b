// What every dictionary source reader shares: the entry sink it feeds, the log
// of what it leaves out, and reading files plain or compressed (gzip, dictzip).
// Uses no reader.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Receives the entries of a source: a headword and its translations, UTF-8,
// blanks squashed, markup removed.
class TEntrySink {
 public:
  virtual ~TEntrySink() = default;
  virtual void Entry(std::string_view headword, const std::vector<std::string>& translations) = 0;
  // About how many bytes of text the source about to be read holds (a hint for reserving).
  virtual void Expect(int64_t /*bytes*/) {}
};

// Reasons things were left out or changed, each with a count and a few examples;
// with a listing, every one of them is also written there as "reason TAB example".
class TSkipLog {
 public:
  void Add(const std::string& reason, const std::string& example);
  // listing: an open file the caller owns, or null for none.
  void SetListing(std::FILE* listing) { listing_ = listing; }
  int64_t Total() const;
  struct TReason {
    int64_t Count = 0;
    std::vector<std::string> Examples;
  };
  const std::map<std::string, TReason>& Reasons() const { return reasons_; }

 private:
  std::map<std::string, TReason> reasons_;
  std::FILE* listing_ = nullptr;
};

// Whole file through zlib, which reads gzip (and so dictzip) as well as plain
// files. False when the file cannot be opened or its compressed data is damaged.
bool ReadMaybeCompressed(const std::string& path, std::string* out);

// The first bytes of a file as its reader will see them (unpacked when gzip);
// empty when the file cannot be read.
std::string HeadOfFile(const std::string& path);

// The file's size in bytes; 0 when it cannot be asked.
int64_t FileSize(const std::string& path);

// The last component of a path.
std::string BaseNameOf(const std::string& path);

bool EndsWith(std::string_view s, std::string_view tail);
bool StartsWith(std::string_view s, std::string_view head);

// Lines of a file read through zlib (plain or gzip) in large chunks.
class TLineReader {
 public:
  explicit TLineReader(const std::string& path);
  ~TLineReader();
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;
  bool Open() const { return f_ != nullptr; }
  bool Failed() const { return failed_; }
  // Bytes of the file read so far; asked of zlib only now and then, since it seeks.
  int64_t Offset();
  // The next line without its end of line (a CR before it dropped); false at the
  // end of the file. The view lasts until the next call.
  bool Next(std::string_view* line);

 private:
  gzFile f_;
  std::vector<char> buf_ = std::vector<char>(1 << 18);
  size_t pos_ = 0, end_ = 0;
  std::string carry_, held_;
  bool eof_ = false, failed_ = false;
  int64_t asked_ = 0, offset_ = 0;
};
