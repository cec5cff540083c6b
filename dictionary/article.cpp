/*
 * Walks an article once and splits it into parts. Text and decoded entities gather in one buffer;
 * a line break, a tag from the break list or the end of the article flushes it through EndPart,
 * which squashes blanks and keeps the part only if something is left. Other tags vanish without
 * leaving a space, so a word with markup inside it stays whole. Decoded text is not scanned again,
 * so an escaped tag remains text.
 */
#include "dictionary/article.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "base/codepage/closest_letters.h"
#include "dictionary/dict_text.h"

namespace {

constexpr std::string_view kBreakTags[] = {"br", "p",  "li", "div", "blockquote", "hr",
                                           "dd", "dt", "ul", "ol",  "table",      "h1",
                                           "h2", "h3", "h4", "h5",  "h6",         "def"};

// "<A href=..>" -> "a", "</P>" -> "p".
std::string TagName(std::string_view tag) {
  size_t i = 1;
  if (i < tag.size() && tag[i] == '/') ++i;
  std::string name;
  while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) || tag[i] == '-'))
    name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i++]))));
  return name;
}

bool IsClosing(std::string_view tag) { return tag.size() > 1 && tag[1] == '/'; }
bool IsSelfClosing(std::string_view tag) { return tag.size() > 2 && tag[tag.size() - 2] == '/'; }

void EndPart(std::string& current, std::vector<std::string>* parts) {
  std::string part = SquashBlanks(current);
  if (!part.empty()) parts->push_back(std::move(part));
  current.clear();
}

}  // namespace

std::string Utf8Of(char32_t cp) {
  // Zero, surrogates and values past the last code point become U+FFFD first, so AppendUtf8 is
  // handed only code points that can be encoded.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0) cp = 0xFFFD;
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

std::string DecodeEntity(std::string_view text, size_t* length) {
  *length = 1;
  // The longest entity ("&#x10FFFF;", "&hellip;") ends within 10 bytes: the
  // search stops there, so a run of '&' without ';' costs one step each.
  const size_t semi = text.substr(0, 11).find(';');
  // A ";" straight after "&" is refused too, so body holds at least one byte when body[0] is read
  // below.
  if (semi == std::string_view::npos || semi < 2 || semi > 10) return "&";
  std::string_view body = text.substr(1, semi - 1);
  static const std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"},        {"lt", "<"},         {"gt", ">"},          {"quot", "\""},
      {"apos", "'"},       {"nbsp", " "},       {"ndash", "\u2013"},  {"mdash", "\u2014"},
      {"laquo", "\u00AB"}, {"raquo", "\u00BB"}, {"hellip", "\u2026"}, {"shy", ""}};
  for (auto [name, value] : kNamed)
    if (body == name) {
      *length = semi + 1;
      return std::string(value);
    }
  if (body[0] != '#') return "&";
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return "&";
  uint32_t cp = 0;
  for (char c : digits) {
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : hex && std::isxdigit(static_cast<unsigned char>(c))
                ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                : -1;
    // The range check comes before each multiplication, which keeps cp within 32 bits. The last
    // digit may still pass the limit: "&#x110000;" leaves the loop as 0x110000 and Utf8Of turns it
    // into U+FFFD.
    if (d < 0 || cp > 0x10FFFF) return "&";
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  *length = semi + 1;
  return Utf8Of(cp);
}

void ArticleParts(std::string_view article, TArticleMarkup markup, std::vector<std::string>* parts,
                  const std::vector<std::string_view>& dropElements) {
  std::string current;
  int dropping = 0;  // depth inside elements whose content is left out
  for (size_t i = 0; i < article.size();) {
    const char c = article[i];
    if (c == '\n' || c == '\r') {
      EndPart(current, parts);
      ++i;
      continue;
    }
    // A '<' that no '>' follows opens no tag: it is text, and the rest is read as usual.
    const size_t close = markup == TArticleMarkup::Tags && c == '<' ? article.find('>', i)
                                                                    : std::string_view::npos;
    if (close != std::string_view::npos) {
      std::string_view tag = article.substr(i, close - i + 1);
      i = close + 1;
      const std::string name = TagName(tag);
      // A depth instead of a flag lets elements nest: "<k>a<k>b</k>c</k>d" counts 1, 2, 1, 0 and
      // keeps only "d". A self-closing tag has no content to skip, and a stray closing tag cannot
      // take the depth below zero. TagName gives lower case, so the names in dropElements must be
      // lower case to match.
      if (std::find(dropElements.begin(), dropElements.end(), name) != dropElements.end() &&
          !IsSelfClosing(tag))
        dropping = std::max(0, dropping + (IsClosing(tag) ? -1 : 1));
      if (std::find(std::begin(kBreakTags), std::end(kBreakTags), name) != std::end(kBreakTags))
        EndPart(current, parts);
      continue;
    }
    if (markup == TArticleMarkup::Tags && c == '&') {
      size_t n = 1;
      // Decoded even inside a dropped element, because n tells how far to move on.
      std::string decoded = DecodeEntity(article.substr(i), &n);
      if (!dropping) current += decoded;
      i += n;
      continue;
    }
    if (!dropping) current.push_back(c);
    ++i;
  }
  EndPart(current, parts);
}
