/*
 * Reads dictionary sources and hands their entries to a TEntrySink, choosing the reader by the
 * ending of the file name. The dictd reader loads the whole article file into memory and follows
 * the index line by line; the TSV reader works from one stream of lines. Both take their lines
 * from TLineReader, whose damaged-data flag has to be asked once the lines run out, so a sink may
 * already hold entries when false is returned. Lines that cannot be used go to the TSkipLog and
 * reading goes on.
 */
#include "tools/vexa-table/mkdict_source.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "tools/vexa-table/mkdict_dictd_headword.h"
#include "tools/vexa-table/mkdict_progress.h"
#include "tools/vexa-table/mkdict_text.h"

namespace {

constexpr size_t kMaxExamples = 3;

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// dictd numbers: base64 digits, most significant first. False on a foreign digit.
bool DecodeDictdNumber(const std::string& text, uint64_t* value) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Eight digits of 6 bits make 48 bits, so v cannot overflow. "BA" gives 1 * 64 + 0 = 64.
  if (text.empty() || text.size() > 8) return false;
  uint64_t v = 0;
  for (char c : text) {
    // strchr also finds the string's own terminator, so a zero byte has to be refused before the
    // search.
    const char* p = c ? std::strchr(kDigits, c) : nullptr;
    if (!p) return false;
    v = v * 64 + static_cast<uint64_t>(p - kDigits);
  }
  *value = v;
  return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    parts.push_back(line.substr(start, tab - start));
  parts.push_back(line.substr(start));
  return parts;
}

bool IsDatabaseEntry(const std::string& headword) {
  return headword.rfind("00database", 0) == 0 || headword.rfind("00-database", 0) == 0;
}

// "1. a abandona" -> "a abandona"; "2) x" -> "x".
std::string DropNumbering(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  // The blank after the mark is required, so "3.5 kg" keeps its number; the length test keeps
  // line[i + 1] inside the text.
  if (i > 0 && i + 1 < line.size() && (line[i] == '.' || line[i] == ')') && line[i + 1] == ' ')
    return line.substr(i + 2);
  return line;
}

// Lines of a file read through zlib (plain or gzip) in large chunks.
class TLineReader {
 public:
  explicit TLineReader(const std::string& path) : f_(gzopen(path.c_str(), "rb")) {
    if (f_) gzbuffer(f_, 1 << 17);
  }
  ~TLineReader() {
    if (f_) gzclose(f_);
  }
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;
  bool Open() const { return f_ != nullptr; }
  bool Failed() const { return failed_; }
  // Bytes of the file read so far; asked of zlib only now and then, since it seeks.
  int64_t Offset() {
    // Refreshed on each 1024th call, so the answer is 0 at first and lags afterwards. gzoffset
    // counts bytes of the file as stored, which for gzip means packed bytes, the same measure as
    // FileSize.
    if (f_ && (++asked_ & 1023) == 0) offset_ = static_cast<int64_t>(gzoffset(f_));
    return offset_;
  }

  // The next line without its end of line; false at the end of the file.
  bool Next(std::string_view* line) {
    // The view given out points into buf_ or held_ and holds until the following call, which may
    // refill or swap them. A caller that keeps the text has to copy it.
    for (;;) {
      const char* nl = static_cast<const char*>(std::memchr(buf_.data() + pos_, '\n', end_ - pos_));
      if (nl) {
        const size_t n = static_cast<size_t>(nl - (buf_.data() + pos_));
        if (carry_.empty()) {
          *line = std::string_view(buf_.data() + pos_, n);
        } else {
          carry_.append(buf_.data() + pos_, n);
          // A line that crossed a chunk border is joined in carry_ and swapped into held_, so that
          // carry_ can be emptied for later lines while the view stays valid.
          held_.swap(carry_);
          carry_.clear();
          *line = held_;
        }
        pos_ += n + 1;
        Chomp(line);
        return true;
      }
      // The unfinished tail is saved before gzread overwrites the buffer.
      carry_.append(buf_.data() + pos_, end_ - pos_);
      pos_ = end_ = 0;
      if (!f_ || eof_) break;
      int n = gzread(f_, buf_.data(), static_cast<unsigned>(buf_.size()));
      // Damage also ends the reading, and text carried so far is still given out as a last line;
      // Failed() is what tells it from a normal end.
      if (n < 0) failed_ = true;
      if (n <= 0) eof_ = true;
      else end_ = static_cast<size_t>(n);
    }
    // A file that ends in a newline leaves nothing carried and so gives no extra empty line.
    if (carry_.empty()) return false;
    held_.swap(carry_);
    carry_.clear();
    *line = held_;
    Chomp(line);
    return true;
  }

 private:
  static void Chomp(std::string_view* line) {
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  }
  gzFile f_;
  std::vector<char> buf_ = std::vector<char>(1 << 18);
  size_t pos_ = 0, end_ = 0;
  std::string carry_, held_;
  bool eof_ = false, failed_ = false;
  int64_t asked_ = 0, offset_ = 0;
};

int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// The first bytes of a file as its reader will see them (unpacked when gzip).
std::string Head(const std::string& path) {
  std::string head(4096, '\0');
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return {};
  int n = gzread(f, head.data(), static_cast<unsigned>(head.size()));
  gzclose(f);
  head.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return head;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// What a TSV-named file looks like instead, or empty when it may be TSV.
std::string NotTsvBecause(const std::string& head) {
  std::string_view h = head;
  if (StartsWith(h, "\xEF\xBB\xBF")) h.remove_prefix(3);
  if (StartsWith(h, "StarDict's dict ifo file"))
    return "a StarDict .ifo file (give it with its .ifo name)";
  // Tested before the zero-byte search, because UTF-16 text in Latin letters is full of zero bytes
  // and would be called binary data.
  if (StartsWith(h, "\xFF\xFE") || StartsWith(h, "\xFE\xFF"))
    return "UTF-16 text (a DSL dictionary is read under a .dsl name)";
  if (h.find('\0') != std::string_view::npos) return "binary data";
  // For text of blanks alone the search gives npos, and min turns that into an empty rest instead
  // of an out-of-range start.
  std::string_view t = h.substr(std::min(h.find_first_not_of(" \t\r\n"), h.size()));
  if (StartsWith(t, "<?xml") || StartsWith(t, "<xdxf"))
    return "XML (an XDXF dictionary is read under a .xdxf name)";
  if (StartsWith(t, "#NAME")) return "a DSL dictionary (give it with its .dsl name)";
  return {};
}

bool ReadDictd(const std::string& indexPath, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
               std::string* error) {
  TLineReader lines(indexPath);
  if (!lines.Open()) {
    *error = "cannot read " + indexPath;
    return false;
  }
  std::string dict;
  // Counts on the path ending in ".index", as SourceKindOf has established.
  const std::string base = indexPath.substr(0, indexPath.size() - std::strlen(".index"));
  if (!ReadMaybeCompressed(base + ".dict.dz", &dict) &&
      !ReadMaybeCompressed(base + ".dict", &dict)) {
    *error = "cannot read " + base + ".dict.dz or " + base + ".dict";
    return false;
  }
  sink->Expect(static_cast<int64_t>(dict.size()));
  TProgress progress("reading " + BaseNameOf(indexPath), FileSize(indexPath));
  int64_t valid = 0;
  for (std::string_view view; lines.Next(&view); progress.Advance(lines.Offset())) {
    const std::string line(view);
    if (line.empty()) continue;
    auto parts = SplitTabs(line);
    uint64_t offset = 0, length = 0;
    if (parts.size() < 3 || !DecodeDictdNumber(parts[1], &offset) ||
        !DecodeDictdNumber(parts[2], &length)) {
      skips->Add("malformed index line", line);
      continue;
    }
    // Counted before database entries are passed over, so an index holding nothing else still
    // passes as dictd below.
    ++valid;
    if (IsDatabaseEntry(parts[0])) continue;
    // Testing offset first keeps the subtraction from wrapping. With 100 bytes, offset 90 and
    // length 20, 20 exceeds the 10 left and the entry is skipped.
    if (offset > dict.size() || length > dict.size() - offset) {
      skips->Add("index entry beyond the end of the .dict file", parts[0]);
      continue;
    }
    TDictEntry e = ParseDictdBody(parts[0], dict.substr(offset, length));
    ++*entries;
    sink->Entry(e.Headword, e.Translations);
  }
  if (lines.Failed()) {
    *error = "cannot read " + indexPath + ": damaged compressed data";
    return false;
  }
  if (valid == 0 && *entries == 0 && FileSize(indexPath) > 0) {
    *error = indexPath + ": not a dictd index (no line \"headword TAB offset TAB length\")";
    return false;
  }
  return true;
}

bool ReadTsv(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
             std::string* error) {
  TLineReader lines(path);
  if (!lines.Open()) {
    *error = "cannot read " + path;
    return false;
  }
  const std::string notTsv = NotTsvBecause(Head(path));
  if (!notTsv.empty()) {
    *error = path + ": read as TSV by its name, but it is " + notTsv;
    return false;
  }
  sink->Expect(FileSize(path) * (StartsWith(Head(path), "\x1F\x8B") ? 4 : 1));
  TProgress progress("reading " + BaseNameOf(path), FileSize(path));
  std::vector<std::string> translations;
  std::string_view line;
  for (int64_t lineNo = 0; lines.Next(&line); progress.Advance(lines.Offset()), ++lineNo) {
    // Left in place, the mark would become part of the first headword or hide a leading '#'.
    if (lineNo == 0 && StartsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);  // byte-order mark
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      std::string squashed = SquashBlanks(line);
      if (!squashed.empty() && squashed[0] != '#') skips->Add("TSV line without a tab", squashed);
      continue;
    }
    std::string headword = SquashBlanks(line.substr(0, tab));
    // A line of blanks and tabs is dropped quietly; one with text after an empty headword goes on
    // to the sink with that empty headword.
    if (headword.empty() && SquashBlanks(line).empty()) continue;
    if (!headword.empty() && headword[0] == '#') continue;
    size_t end = line.find('\t', tab + 1);
    translations.clear();
    // Further columns are ignored: "casa TAB house TAB n." gives "house". Without a second tab,
    // npos as the count takes the rest of the line.
    std::string translation =
        SquashBlanks(line.substr(tab + 1, end == std::string_view::npos ? end : end - tab - 1));
    if (!translation.empty()) translations.push_back(std::move(translation));
    ++*entries;
    sink->Entry(headword, translations);
  }
  if (lines.Failed()) {
    *error = "cannot read " + path + ": damaged compressed data";
    return false;
  }
  return true;
}

bool EndsWithAny(const std::string& s, std::initializer_list<const char*> tails) {
  for (const char* t : tails)
    if (EndsWith(s, t)) return true;
  return false;
}

}  // namespace

void TSkipLog::Add(const std::string& reason, const std::string& example) {
  TReason& r = reasons_[reason];
  ++r.Count;
  // Examples stop at three, while the count and an open listing take every case.
  if (r.Examples.size() < kMaxExamples) r.Examples.push_back(example);
  if (listing_) std::fprintf(listing_, "%s\t%s\n", reason.c_str(), example.c_str());
}

int64_t TSkipLog::Total() const {
  int64_t total = 0;
  for (const auto& [reason, r] : reasons_) total += r.Count;
  return total;
}

TDictEntry ParseDictdBody(std::string_view indexWord, const std::string& body) {
  TDictEntry e;
  std::istringstream lines(body);
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    line = SquashBlanks(line);
    if (line.empty()) continue;
    if (first) {
      // The first line that is not blank goes to the headword search and later ones are
      // translations: after "abandon", the line "1. a abandona" gives "a abandona".
      e.Headword = DictdHeadword(indexWord, line, &e.FirstLineRest);
      first = false;
      continue;
    }
    std::string translation = SquashBlanks(DropNumbering(line));
    if (!translation.empty()) e.Translations.push_back(std::move(translation));
  }
  if (first) e.Headword = SquashBlanks(indexWord);  // an empty article
  return e;
}

TSourceKind SourceKindOf(const std::string& path) {
  if (EndsWith(path, ".index")) return TSourceKind::Dictd;
  if (EndsWith(path, ".ifo")) return TSourceKind::StarDict;
  if (EndsWithAny(path, {".dsl", ".dsl.dz", ".DSL", ".DSL.dz"})) return TSourceKind::Dsl;
  if (EndsWithAny(path, {".xdxf", ".xdxf.dz", ".XDXF"})) return TSourceKind::Xdxf;
  // Names in other cases, such as "X.IFO", end up here, where ReadTsv's look at the content can
  // still turn them away.
  return TSourceKind::Tsv;
}

bool ReadDictSource(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
                    std::string* error) {
  switch (SourceKindOf(path)) {
    case TSourceKind::Dictd:
      return ReadDictd(path, sink, skips, entries, error);
    case TSourceKind::StarDict:
      return ReadStarDict(path, sink, skips, entries, error);
    case TSourceKind::Dsl:
      return ReadDsl(path, sink, skips, entries, error);
    case TSourceKind::Xdxf:
      return ReadXdxf(path, sink, skips, entries, error);
    case TSourceKind::Tsv:
      break;
  }
  return ReadTsv(path, sink, skips, entries, error);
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
  // gzread gives 0 at the end and a negative number on damage; in that case out keeps the part
  // read before it.
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

// Without a slash npos + 1 wraps to 0 and the whole path is returned.
std::string BaseNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }
