#include "dictionary/source_io.h"

#include <sys/stat.h>

#include <cstring>

namespace {

constexpr size_t kMaxExamples = 3;
// How much of a file HeadOfFile hands out: enough to tell the formats apart.
constexpr unsigned kHeadBytes = 4096;

void Chomp(std::string_view* line) {
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
}

}  // namespace

void TSkipLog::Add(const std::string& reason, const std::string& example) {
  TReason& r = reasons_[reason];
  ++r.Count;
  if (r.Examples.size() < kMaxExamples) r.Examples.push_back(example);
  if (listing_) std::fprintf(listing_, "%s\t%s\n", reason.c_str(), example.c_str());
}

int64_t TSkipLog::Total() const {
  int64_t total = 0;
  for (const auto& [reason, r] : reasons_) total += r.Count;
  return total;
}

bool ReadMaybeCompressed(const std::string& path, std::string* out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  gzbuffer(f, 1 << 17);
  out->clear();
  std::vector<char> chunk(1 << 16);
  int n;
  while ((n = gzread(f, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0)
    out->append(chunk.data(), static_cast<size_t>(n));
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

std::string HeadOfFile(const std::string& path) {
  std::string head(kHeadBytes, '\0');
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return {};
  int n = gzread(f, head.data(), static_cast<unsigned>(head.size()));
  gzclose(f);
  head.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return head;
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

std::string BaseNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

TLineReader::TLineReader(const std::string& path) : f_(gzopen(path.c_str(), "rb")) {
  if (f_) gzbuffer(f_, 1 << 17);
}

TLineReader::~TLineReader() {
  if (f_) gzclose(f_);
}

int64_t TLineReader::Offset() {
  if (f_ && (++asked_ & 1023) == 0) offset_ = static_cast<int64_t>(gzoffset(f_));
  return offset_;
}

bool TLineReader::Next(std::string_view* line) {
  for (;;) {
    const char* nl = static_cast<const char*>(std::memchr(buf_.data() + pos_, '\n', end_ - pos_));
    if (nl) {
      const size_t n = static_cast<size_t>(nl - (buf_.data() + pos_));
      if (carry_.empty()) {
        *line = std::string_view(buf_.data() + pos_, n);
      } else {
        carry_.append(buf_.data() + pos_, n);
        held_.swap(carry_);
        carry_.clear();
        *line = held_;
      }
      pos_ += n + 1;
      Chomp(line);
      return true;
    }
    carry_.append(buf_.data() + pos_, end_ - pos_);
    pos_ = end_ = 0;
    if (!f_ || eof_) break;
    int n = gzread(f_, buf_.data(), static_cast<unsigned>(buf_.size()));
    if (n < 0) failed_ = true;
    if (n <= 0) eof_ = true;
    else end_ = static_cast<size_t>(n);
  }
  if (carry_.empty()) return false;
  held_.swap(carry_);
  carry_.clear();
  *line = held_;
  Chomp(line);
  return true;
}
