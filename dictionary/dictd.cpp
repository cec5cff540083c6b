/*
 * Reads a dictd dictionary by loading the whole .dict text into memory, then walking the index
 * line by line and cutting each body out by its offset and length. ReadDictd decodes the two
 * numbers, has ParseDictdBody split the body into headword, translations and article, and hands
 * the result to the sink. A bad index line or range is logged and skipped, while an unreadable
 * file ends the reading with an error.
 */
#include "dictionary/dictd.h"

#include <strings.h>

#include <cstring>
#include <sstream>

#include "dictionary/dict_text.h"
#include "dictionary/dictd_headword.h"
#include "dictionary/progress.h"
#include "dictionary/rich_markup.h"

// Each digit shifts the value by six bits, so "BA" gives 1 * 64 + 0 = 64. Eight digits fill 48
// bits, which cannot overflow. *value is left untouched on failure.
bool DecodeDictdNumber(const std::string& text, uint64_t* value) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.empty() || text.size() > 8) return false;
  uint64_t v = 0;
  for (char c : text) {
    // strchr also finds the terminating zero, so a NUL byte would otherwise pass as digit 64.
    const char* p = c ? std::strchr(kDigits, c) : nullptr;
    if (!p) return false;
    v = v * 64 + static_cast<uint64_t>(p - kDigits);
  }
  *value = v;
  return true;
}

namespace {

// The texts one a line.
std::string JoinedLines(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out.append(out.empty() ? "" : "\n").append(t);
  return out;
}

// Whether a line of a body (blanks squashed) is a translation rather than what the
// sources put beside them: an example in quotes ("er ist gelaufen" - he has run) or a
// labelled line of references or remarks (Synonyms: {...}, see: {...}, Note: ...).
bool IsTranslationLine(std::string_view line) {
  static constexpr std::string_view kLabels[] = {"synonym:", "synonyms:", "antonym:", "antonyms:",
                                                 "see:",     "see also:", "note:",    "notes:"};
  if (line.substr(0, 1) == "\"" || line.substr(0, 3) == "\u201C") return false;  // " or “
  // A label counts only at the very start, in either case: "See: x" is left out, but "1. see: x"
  // stays a translation.
  for (std::string_view label : kLabels)
    if (line.size() >= label.size() &&
        ::strncasecmp(line.data(), label.data(), label.size()) == 0)
      return false;
  return true;
}

bool IsDatabaseEntry(const std::string& headword) {
  return headword.rfind("00database", 0) == 0 || headword.rfind("00-database", 0) == 0;
}

}  // namespace

bool ReadDictd(const std::string& indexPath, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
               std::string* error) {
  TLineReader lines(indexPath, skips);
  if (!lines.Open(error)) return false;
  std::string dict;
  // indexPath must end in ".index", as its last six characters are dropped unchecked.
  const std::string base = indexPath.substr(0, indexPath.size() - std::strlen(".index"));
  const std::string dictPath = PathExists(base + ".dict.dz") ? base + ".dict.dz" : base + ".dict";
  if (!PathExists(dictPath)) {
    *error = "cannot read " + base + ".dict.dz or " + base + ".dict: neither is there";
    return false;
  }
  if (!ReadMaybeCompressed(dictPath, &dict, error, /*emptyAllowed=*/true)) return false;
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
    // Counted before the database entries are skipped, so an index holding nothing else still
    // passes as a dictd index below.
    ++valid;
    if (IsDatabaseEntry(parts[0])) continue;
    // The offset is tested first so that the subtraction cannot wrap around.
    if (offset > dict.size() || length > dict.size() - offset) {
      skips->Add("index entry beyond the end of the .dict file", parts[0]);
      continue;
    }
    if (length > kMaxArticleBytes) {
      skips->Add("article longer than 1 MiB, left out", parts[0]);
      continue;
    }
    TDictEntry e = ParseDictdBody(parts[0], dict.substr(offset, length));
    ++*entries;
    const std::string article =
        BracedToRich(e.Article.empty() ? JoinedLines(e.Translations) : e.Article);
    sink->Entry(e.Headword, e.Translations, IsRichArticle(article) ? article : e.Article);
  }
  if (lines.Failed()) {
    *error = lines.Error();
    return false;
  }
  if (valid == 0 && *entries == 0 && FileSize(indexPath) > 0) {
    *error = indexPath + ": not a dictd index (no line \"headword TAB offset TAB length\")";
    return false;
  }
  return true;
}

TDictEntry ParseDictdBody(std::string_view indexWord, const std::string& body) {
  TDictEntry e;
  std::istringstream lines(body);
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    line = SquashBlanks(line);
    if (line.empty()) continue;
    if (first) {
      e.Headword = DictdHeadword(indexWord, line, &e.FirstLineRest);
      first = false;
      // The headword line belongs to the article when it holds more than the headword.
      if (!e.FirstLineRest.empty()) e.Article = line;
      continue;
    }
    // The article takes its copy before the line is moved into the translations, so quoted
    // examples and labelled remarks remain in the article alone.
    e.Article.append(e.Article.empty() ? "" : "\n").append(line);
    if (IsTranslationLine(line)) e.Translations.push_back(std::move(line));
  }
  // With no line left after squashing, the index word is the headword and there are no
  // translations.
  if (first) e.Headword = SquashBlanks(indexWord);  // an empty article
  return e;
}
