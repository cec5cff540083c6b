/*
 * Gives the readers their text either whole, through ReadMaybeCompressed, or line by line through
 * TLineReader, and counts what is left out. Open must come before Next: it fills buf_ from the
 * stream, and Next then cuts lines from that buffer. A line lying wholly inside the buffer is
 * handed out in place, while one that crosses a refill is gathered in carry_ and handed out from
 * held_. Overlong lines and lines of broken UTF-8 go to the skip log, and reading goes on with the
 * next line.
 */
#include "dictionary/source_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "base/codepage/codepage.h"
#include "dictionary/clip_text.h"

namespace {

constexpr size_t kMaxExamples = 3;
// How much of a file TLineReader::Head hands out: enough to tell the formats apart.
constexpr unsigned kHeadBytes = 4096;

void Chomp(std::string_view* line) {
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
}

}  // namespace

void TSkipLog::Add(const std::string& reason, const std::string& example) {
  std::lock_guard<std::mutex> hold(lock_);
  TReason& r = reasons_[reason];
  ++r.Count;
  if (r.Examples.size() < kMaxExamples) r.Examples.push_back(ClipText(example));
  if (listing_) std::fprintf(listing_, "%s\t%s\n", reason.c_str(), example.c_str());
}

int64_t TSkipLog::Total() const {
  int64_t total = 0;
  for (const auto& [reason, r] : reasons_) total += r.Count;
  return total;
}

bool ReadMaybeCompressed(const std::string& path, std::string* out, std::string* error,
                         bool emptyAllowed) {
  struct stat st;
  // An empty regular file has to be caught here, since ReadWholeSource refuses it. S_ISREG keeps
  // out pipes, whose size can be 0 as well.
  if (emptyAllowed && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    out->clear();
    return true;
  }
  return ReadWholeSource(path, out, error);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are kept, so a column keeps its position: "a", two tabs and "b" give "a", "" and
  // "b".
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    parts.push_back(line.substr(start, tab - start));
  parts.push_back(line.substr(start));
  return parts;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string BaseNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

TLineReader::TLineReader(const std::string& path, TSkipLog* skips) : path_(path), skips_(skips) {}

bool TLineReader::Open(std::string* error) {
  if (!in_.Open(path_, error)) return false;
  // Refill is also false when the text is empty without a failure; the file then opens and Next
  // gives no line.
  if (!Refill() && failed_) {
    *error = in_.Error();
    return false;
  }
  headSize_ = std::min<size_t>(end_, kHeadBytes);
  return true;
}

// Looks straight into buf_, which Refill overwrites, so it shows the start of the text only until
// Next needs more.
std::string_view TLineReader::Head() const { return std::string_view(buf_.data(), headSize_); }

// The next piece of text into buf_; false at the end or on a failure.
bool TLineReader::Refill() {
  pos_ = end_ = 0;
  if (eof_ || failed_) return false;
  const int64_t n = in_.Read(buf_.data(), buf_.size());
  if (n < 0) failed_ = true;
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  end_ = static_cast<size_t>(n);
  return true;
}

bool TLineReader::Next(std::string_view* line) {
  while (NextLine(line)) {
    ++lineNo_;
    const size_t bad = FirstInvalidUtf8(*line);
    if (bad == std::string_view::npos) return true;
    skips_->Add("line not valid UTF-8, left out",
                BaseNameOf(path_) + " line " + std::to_string(lineNo_) + ", byte " +
                    std::to_string(bad + 1) + ": \"" + ClipText(line->substr(0, bad)) + "\"");
  }
  return false;
}

bool TLineReader::NextLine(std::string_view* line) {
  for (;;) {
    const char* at = buf_.data() + pos_;
    const char* nl = static_cast<const char*>(std::memchr(at, '\n', end_ - pos_));
    const size_t n = nl ? static_cast<size_t>(nl - at) : end_ - pos_;
    // Checked before the piece is added, so carry_ holds at most kMaxLineBytes, plus 256 bytes for
    // the logged example.
    if (!dropping_ && carry_.size() + n > kMaxLineBytes) {
      carry_.append(at, std::min(n, size_t{256}));
      skips_->Add("line longer than 1 MiB, left out", carry_);
      carry_.clear();
      dropping_ = true;
    }
    if (nl) {
      pos_ += n + 1;
      if (dropping_) {
        dropping_ = false;
        continue;
      }
      if (carry_.empty()) {
        *line = std::string_view(at, n);
      } else {
        carry_.append(at, n);
        // The swap keeps the line alive in held_ for the caller's view while carry_ is emptied for
        // the next line.
        held_.swap(carry_);
        carry_.clear();
        *line = held_;
      }
      Chomp(line);
      return true;
    }
    if (!dropping_) carry_.append(at, n);
    if (!Refill()) break;
  }
  // A last line without a newline is still handed out, but not after a failure, when it may be
  // only part of a line.
  if (failed_ || dropping_ || carry_.empty()) return false;
  held_.swap(carry_);
  carry_.clear();
  *line = held_;
  Chomp(line);
  return true;
}
