/*
 * Turns the ar articles of an XDXF text into sink entries by searching for tags, without building
 * an XML tree. ReadXdxf loads the whole text and walks it article by article: FindTag locates
 * articles and keys, PlainText cleans each key, and the article is marked up once for all its
 * keys. A key that does not end costs its article and is logged in skips, while an article that
 * does not end stops the reading with an error.
 */
#include "dictionary/xdxf.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dictionary/article.h"
#include "dictionary/clip_text.h"
#include "dictionary/dict_text.h"
#include "dictionary/rich_markup.h"

namespace {

// The text of element content: tags removed, entities decoded, blanks squashed.
std::string PlainText(std::string_view xml) {
  std::vector<std::string> parts;
  ArticleParts(xml, TArticleMarkup::Tags, &parts);
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

// Start of the next "<name" tag (followed by '>', '/' or a blank) at or after from.
size_t FindTag(std::string_view text, std::string_view name, size_t from) {
  for (size_t at = text.find(name, from); at != std::string_view::npos;
       at = text.find(name, at + 1)) {
    const size_t after = at + name.size();
    // The byte after the name tells the tag from longer ones: a search for "<k" passes over a kbd
    // tag. A name that ends the text is no match.
    if (after < text.size() && std::strchr("> \t\r\n/", text[after])) return at;
  }
  return std::string_view::npos;
}

}  // namespace

bool ReadXdxf(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
              std::string* error) {
  std::string text;
  if (!ReadMaybeCompressed(path, &text, error)) return false;
  if (FindTag(text, "<xdxf", 0) == std::string::npos) {
    *error = path + ": not an XDXF dictionary (no <xdxf> element)";
    return false;
  }
  sink->Expect(static_cast<int64_t>(text.size()));
  std::vector<std::string> keys, parts;
  std::string stored;
  for (size_t at = FindTag(text, "<ar", 0); at != std::string::npos;) {
    const size_t end = text.find("</ar>", at);
    // Entries of the articles before this one have already gone to sink when the file is refused.
    if (end == std::string::npos) {
      *error = path + ": the <ar> article at byte " + std::to_string(at) +
               " never ends (no </ar>); the file is refused";
      return false;
    }
    std::string_view article = std::string_view(text).substr(at, end - at);
    // Drops the opening tag; if there is no '>', npos + 1 wraps to 0 and nothing is removed.
    article.remove_prefix(std::min(article.size(), article.find('>') + 1));
    keys.clear();
    // Each key is searched for after the end of the one before: every byte is looked at once.
    bool unended = false;
    for (size_t k = FindTag(article, "<k", 0); k != std::string::npos;) {
      const size_t open = article.find('>', k), close = article.find("</k>", k);
      if (open == std::string::npos || close == std::string::npos || close < open) {
        unended = true;
        break;
      }
      std::string key = PlainText(article.substr(open + 1, close - open - 1));
      if (!key.empty()) keys.push_back(std::move(key));
      k = FindTag(article, "<k", close + 4);
    }
    // Moves on before the skip below, whose continue would otherwise meet the same article again
    // without end.
    at = FindTag(text, "<ar", end);
    if (unended) {
      // Keys already collected from this article are dropped with it.
      skips->Add("XDXF article with a <k> key that never ends", ClipText(article));
      continue;
    }
    parts.clear();
    MarkupArticle(article, TArticleMarkup::Tags, {"k"}, &stored, &parts);
    if (keys.empty()) skips->Add("XDXF article without a <k> key", parts.empty() ? "" : parts[0]);
    for (const std::string& k : keys) {
      ++*entries;
      sink->Entry(k, parts, stored);
    }
  }
  return true;
}
