// libFuzzer target over the dictionary source readers of mkdict. The first
// byte chooses the reader (by its value modulo 3): 0, a StarDict .idx (then
// .syn and articles with and without a type sequence, from the same bytes);
// 1, a DSL file; 2, the compressed paths: the bytes read as a source file as
// they are (plain, or gzip when they begin so), line by line and whole, and
// packed as gzip, whole or cut short where the second byte says, which must
// read back as the bytes, or be refused when cut.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dsl.h"
#include "dictionary/source_io.h"
#include "dictionary/source_stream.h"
#include "dictionary/stardict.h"
#include "tests/gzip_member.h"

namespace {

void StarDict(std::string_view bytes, bool wide) {
  TStarDictInfo info;
  info.Version = wide ? "3.0.0" : "2.4.2";
  info.OffsetBits = wide ? 64 : 32;
  std::vector<TStarDictWord> words;
  std::string error;
  // wordcount as the data says, so that sound inputs go all the way through.
  info.WordCount = 0;
  ParseStarDictIdx(bytes, info, &words, &error);
  info.WordCount = words.size();
  words.clear();
  ParseStarDictIdx(bytes, info, &words, &error);
  std::vector<TStarDictSynonym> synonyms;
  ParseStarDictSyn(bytes, info.WordCount, &synonyms, &error);
  std::vector<std::string> parts;
  std::vector<char> skipped;
  for (const TStarDictWord& w : words) {
    if (w.Offset > bytes.size() || w.Size > bytes.size() - w.Offset) continue;
    StarDictArticleParts(bytes.substr(w.Offset, w.Size), "", &parts, &skipped);
    StarDictArticleParts(bytes.substr(w.Offset, w.Size), "tmhx", &parts, &skipped);
  }
  StarDictArticleParts(bytes, "", &parts, &skipped);
  StarDictArticleParts(bytes, "gW", &parts, &skipped);
  ParseStarDictIfo(bytes, &info, &error);
}

// A file in memory holding bytes; returns a path to it, or empty.
class TMemoryFile {
 public:
  explicit TMemoryFile(std::string_view bytes) : fd_(::memfd_create("source", 0)) {
    if (fd_ >= 0 && ::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      Close();
  }
  ~TMemoryFile() { Close(); }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  std::string Path() const { return fd_ < 0 ? "" : "/proc/self/fd/" + std::to_string(fd_); }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};


void Compressed(std::string_view bytes) {
  if (bytes.empty()) return;
  const uint8_t cut = static_cast<uint8_t>(bytes[0]);
  bytes.remove_prefix(1);
  std::string text, error;
  {
    TMemoryFile raw(bytes);
    if (raw.Path().empty()) return;
    ReadWholeSource(raw.Path(), &text, &error);
    TSkipLog skips;
    TLineReader lines(raw.Path(), &skips);
    std::string_view line;
    if (lines.Open(&error))
      while (lines.Next(&line)) {
      }
  }
  // Packed whole, the bytes come back; cut short anywhere, the file is refused.
  const std::string packed = GzipMember(bytes);
  const size_t keep = cut == 255 ? packed.size() : packed.size() * cut / 255;
  TMemoryFile file(std::string_view(packed).substr(0, keep));
  if (file.Path().empty()) return;
  const bool read = ReadWholeSource(file.Path(), &text, &error);
  // (One byte is too short to be told as gzip: it reads as a plain file.)
  if (keep == packed.size() ? !read || text != bytes : read && keep >= 2) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 3 == 2) {
    Compressed(bytes);
  } else if (data[0] % 3 == 0) {
    StarDict(bytes, data[0] & 4);
  } else {
    size_t cards = 0;
    ParseDsl(DslToUtf8(bytes), [&](const TDslCard& c) { cards += c.Parts.size(); });
  }
  return 0;
}
