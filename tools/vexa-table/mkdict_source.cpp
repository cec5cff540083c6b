#include "tools/vexa-table/mkdict_source.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/vexa-table/mkdict_progress.h"
#include "tools/vexa-table/mkdict_text.h"

namespace {

constexpr size_t kMaxExamples = 3;

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Whole file through zlib, which reads gzip (and so dictzip) as well as plain files.
bool ReadMaybeCompressed(const std::string& path, std::string* out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  gzbuffer(f, 1 << 17);
  out->clear();
  char chunk[1 << 16];
  int n;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) out->append(chunk, static_cast<size_t>(n));
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

bool ReadPlain(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// dictd numbers: base64 digits, most significant first. False on a foreign digit.
bool DecodeDictdNumber(const std::string& text, uint64_t* value) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.empty() || text.size() > 8) return false;
  uint64_t v = 0;
  for (char c : text) {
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
  if (i > 0 && i + 1 < line.size() && (line[i] == '.' || line[i] == ')') && line[i + 1] == ' ')
    return line.substr(i + 2);
  return line;
}

// "abort /ɐbˈɔːt/" -> "abort": a trailing part between slashes after a blank.
std::string DropPronunciation(const std::string& line) {
  if (line.size() < 2 || line.back() != '/') return line;
  size_t open = line.rfind(" /", line.size() - 2);
  return open == std::string::npos ? line : line.substr(0, open);
}

bool ReadDictd(const std::string& indexPath, std::vector<TDictEntry>* entries, TSkipLog* skips,
               std::string* error) {
  std::string index, dict;
  if (!ReadPlain(indexPath, &index)) {
    *error = "cannot read " + indexPath;
    return false;
  }
  const std::string base = indexPath.substr(0, indexPath.size() - std::strlen(".index"));
  if (!ReadMaybeCompressed(base + ".dict.dz", &dict) &&
      !ReadMaybeCompressed(base + ".dict", &dict)) {
    *error = "cannot read " + base + ".dict.dz or " + base + ".dict";
    return false;
  }
  std::istringstream lines(index);
  TProgress progress("reading " + indexPath.substr(indexPath.find_last_of('/') + 1),
                     static_cast<int64_t>(std::count(index.begin(), index.end(), '\n')));
  int64_t lineNo = 0;
  for (std::string line; std::getline(lines, line); progress.Advance(++lineNo)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    auto parts = SplitTabs(line);
    uint64_t offset = 0, length = 0;
    if (parts.size() < 3 || !DecodeDictdNumber(parts[1], &offset) ||
        !DecodeDictdNumber(parts[2], &length)) {
      skips->Add("malformed index line", line);
      continue;
    }
    if (IsDatabaseEntry(parts[0])) continue;
    if (offset > dict.size() || length > dict.size() - offset) {
      skips->Add("index entry beyond the end of the .dict file", parts[0]);
      continue;
    }
    TDictEntry e = ParseDictdBody(dict.substr(offset, length));
    if (e.Headword.empty()) e.Headword = SquashBlanks(parts[0]);
    entries->push_back(std::move(e));
  }
  return true;
}

bool ReadTsv(const std::string& path, std::vector<TDictEntry>* entries, TSkipLog* skips,
             std::string* error) {
  std::string text;
  if (!ReadPlain(path, &text)) {
    *error = "cannot read " + path;
    return false;
  }
  std::istringstream lines(text);
  TProgress progress("reading " + path.substr(path.find_last_of('/') + 1),
                     static_cast<int64_t>(std::count(text.begin(), text.end(), '\n')));
  int64_t lineNo = 0;
  for (std::string line; std::getline(lines, line); progress.Advance(++lineNo)) {
    if (lineNo == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // byte-order mark
    std::string squashed = SquashBlanks(line);
    if (squashed.empty() || squashed[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      skips->Add("TSV line without a tab", squashed);
      continue;
    }
    size_t end = line.find('\t', tab + 1);
    TDictEntry e;
    e.Headword = SquashBlanks(line.substr(0, tab));
    std::string translation =
        SquashBlanks(line.substr(tab + 1, end == std::string::npos ? end : end - tab - 1));
    if (!translation.empty()) e.Translations.push_back(std::move(translation));
    entries->push_back(std::move(e));
  }
  return true;
}

}  // namespace

void TSkipLog::Add(const std::string& reason, const std::string& example) {
  TReason& r = reasons_[reason];
  ++r.Count;
  if (r.Examples.size() < kMaxExamples) r.Examples.push_back(example);
}

int64_t TSkipLog::Total() const {
  int64_t total = 0;
  for (const auto& [reason, r] : reasons_) total += r.Count;
  return total;
}

TDictEntry ParseDictdBody(const std::string& body) {
  TDictEntry e;
  std::istringstream lines(body);
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    line = SquashBlanks(line);
    if (line.empty()) continue;
    if (first) {
      e.Headword = SquashBlanks(DropPronunciation(line));
      first = false;
      continue;
    }
    std::string translation = SquashBlanks(DropNumbering(line));
    if (!translation.empty()) e.Translations.push_back(std::move(translation));
  }
  return e;
}

bool ReadDictSource(const std::string& path, std::vector<TDictEntry>* entries, TSkipLog* skips,
                    std::string* error) {
  return EndsWith(path, ".index") ? ReadDictd(path, entries, skips, error)
                                  : ReadTsv(path, entries, skips, error);
}
