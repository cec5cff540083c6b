// What every dictionary source reader shares: the entry sink it feeds, the log
// of what it leaves out, and reading files plain or compressed (gzip, dictzip).
// Uses no reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/source_stream.h"

// Receives the entries of a source, UTF-8, markup removed: a headword, its
// translations (blanks squashed) and its whole article, the lines of the
// source article (blanks squashed within a line, empty lines left out) joined
// by "\n". An empty article stands for the translations, one a line, which is
// what the article is for every reader whose translations are its lines.
class TEntrySink {
 public:
  virtual ~TEntrySink() = default;
  virtual void Entry(std::string_view headword, const std::vector<std::string>& translations,
                     std::string_view article) = 0;
  // About how many bytes of text the source about to be read holds (a hint for reserving).
  virtual void Expect(int64_t /*bytes*/) {}
};

// Reasons things were left out or changed, each with a count and a few examples;
// with a listing, every one of them is also written there as "reason TAB example".
class TSkipLog {
 public:
  // May be called from several threads at once.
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
  std::mutex lock_;  // over reasons_ and the listing's lines
};

// The whole text of a source file, plain or gzip (and so dictzip), read once
// and checked to its end (see source_stream.h). False with *error set, naming
// the file: it cannot be read, is a folder or empty, is damaged or cut short,
// or holds more than kMaxSourceText bytes of text. A file that goes with the
// source given (a .dict beside an index) may be empty when emptyAllowed.
bool ReadMaybeCompressed(const std::string& path, std::string* out, std::string* error,
                         bool emptyAllowed = false);

// Whether something is at path (a file, a pipe...), asked without opening it.
bool PathExists(const std::string& path);

// The file's size in bytes; 0 when it cannot be asked.
int64_t FileSize(const std::string& path);

// The parts of a line between its tabs (one part for a line without a tab).
std::vector<std::string> SplitTabs(const std::string& line);

// The last component of a path.
std::string BaseNameOf(const std::string& path);

bool EndsWith(std::string_view s, std::string_view tail);
bool StartsWith(std::string_view s, std::string_view head);

// The longest article a reader takes from a source; a longer one is left out and logged.
constexpr uint64_t kMaxArticleBytes = uint64_t{1} << 20;

// The longest line the line reader hands out; a longer one is left out and logged.
constexpr size_t kMaxLineBytes = size_t{1} << 20;

// Lines of a source file (plain or gzip), read once through TSourceStream.
class TLineReader {
 public:
  // Lines longer than kMaxLineBytes are logged in skips and left out.
  TLineReader(const std::string& path, TSkipLog* skips);
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;
  // Opens the file; false (error set) when it cannot be read, is a folder or empty.
  bool Open(std::string* error);
  // The first bytes of the text (up to 4 KB), for telling formats apart.
  std::string_view Head() const;
  bool Compressed() const { return in_.Compressed(); }
  // True (Error() tells why, naming the file) when reading stopped on a failure:
  // damaged or cut-short compressed data, a read error, the text limit.
  bool Failed() const { return failed_; }
  const std::string& Error() const { return in_.Error(); }
  // Bytes of the file read so far.
  int64_t Offset() const { return in_.FileOffset(); }
  // The next line without its end of line (a CR before it dropped); false at the
  // end of the file or on a failure. The view lasts until the next call. A line
  // that is not well-formed UTF-8 is logged in skips, with its number, and left out.
  bool Next(std::string_view* line);

 private:
  bool Refill();
  bool NextLine(std::string_view* line);  // Next, with every line
  int64_t lineNo_ = 0;
  std::string path_;
  TSkipLog* skips_;
  TSourceStream in_;
  std::vector<char> buf_ = std::vector<char>(1 << 18);
  size_t pos_ = 0, end_ = 0, headSize_ = 0;
  std::string carry_, held_;
  bool eof_ = false, failed_ = false, dropping_ = false;
};
