/*
 * Looks in the place where each format names the dictionary and its languages. ReadSourceMeta
 * clears the result, hands the path to one format's function, then cleans the name and, where a
 * language is still missing, turns to the file name. A format function returns false only when a
 * file cannot be read; missing header fields stay empty and still count as success. Languages pass
 * through LanguageCode, so DictKindOfLanguages has only short codes to compare.
 */
#include "dictionary/source_meta.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "dictionary/article.h"
#include "dictionary/dict_text.h"
#include "dictionary/dictd.h"
#include "dictionary/dsl.h"
#include "dictionary/source_io.h"
#include "dictionary/stardict.h"

namespace {

constexpr size_t kMaxNameBytes = 200;  // longer names are cut

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for the negative values
  // that bytes above 0x7F can have as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trimmed(std::string_view text) {
  // The quote mark counts as a blank, so a quoted header value loses its quotes together with the
  // spaces around them.
  const char* blanks = " \t\r\n\"";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

// A name fit for one line of the library: control characters become spaces,
// blanks squashed, at most kMaxNameBytes (cut before a UTF-8 continuation byte).
std::string CleanName(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    const char put = control ? ' ' : c;
    // Drops a space at the start or after another space: "A", two tabs and "B" become "A B".
    if (put == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += put;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > kMaxNameBytes) {
    // out[cut] is the first byte to go. While it is a continuation byte the cut moves back to the
    // character's lead byte, so a character is removed whole or kept whole.
    size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

// The languages a FreeDict file name gives: the last "xxx-yyy" of three letters each.
void LanguagesOfFileName(const std::string& path, TSourceMeta* meta) {
  std::string base = BaseNameOf(path);
  // Cuts at the first dot, so "freedict-eng-rom.index" leaves "freedict-eng-rom", whose last seven
  // bytes "eng-rom" give "en" and "ro".
  base = base.substr(0, base.find('.'));
  // The seven-byte window slides from the right, so the last pair wins; at >= 7 keeps at - 7 from
  // wrapping below zero.
  for (size_t at = base.size(); at >= 7; --at) {
    const std::string_view part = std::string_view(base).substr(at - 7, 7);
    const bool letters = std::all_of(part.begin(), part.begin() + 3, ::islower) &&
                         std::all_of(part.begin() + 4, part.end(), ::islower);
    // Refuses a slice of a longer word: in "abcd-efg" the window "bcd-efg" fits the pattern, but
    // the letter before it rules it out.
    const bool bounded = (at - 7 == 0 || !std::isalpha(static_cast<unsigned char>(base[at - 8]))) &&
                         (at == base.size() || !std::isalpha(static_cast<unsigned char>(base[at])));
    if (letters && part[3] == '-' && bounded) {
      meta->From = LanguageCode(std::string(part.substr(0, 3)));
      meta->To = LanguageCode(std::string(part.substr(4)));
      return;
    }
  }
}

bool ReadStarDictMeta(const std::string& path, TSourceMeta* meta, std::string* error) {
  std::string text;
  if (!ReadMaybeCompressed(path, &text, error)) return false;
  TStarDictInfo info;
  std::string ignored;
  // An .ifo that does not parse is no failure here: its message is dropped and the name stays
  // empty.
  if (ParseStarDictIfo(text, &info, &ignored)) meta->Name = info.BookName;
  return true;
}

// The quoted value of a DSL header line "#KEY "value"", or empty.
std::string DslHeader(const std::vector<std::string_view>& lines, std::string_view key) {
  // The blank required after the key keeps "#NAME" from matching a longer key that begins the same
  // way. The first matching line wins.
  for (std::string_view line : lines)
    if (StartsWith(line, key) && line.size() > key.size() &&
        std::isspace(static_cast<unsigned char>(line[key.size()])))
      return Trimmed(line.substr(key.size()));
  return {};
}

// Reads the whole file but converts only its first 64 KiB, which bounds how far the header can
// reach.
bool ReadDslMeta(const std::string& path, TSourceMeta* meta, std::string* error) {
  std::string bytes;
  if (!ReadMaybeCompressed(path, &bytes, error)) return false;
  // The header is the lines at the top that begin with '#'.
  const std::string text = DslToUtf8(std::string_view(bytes).substr(0, std::min<size_t>(bytes.size(), 1 << 16)));
  // The views point into text, so text must stay unchanged while they are in use.
  std::vector<std::string_view> header;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(at, end - at);
    // A byte-order mark left in front of the first '#' would fail the test below and make the
    // header look empty.
    if (StartsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An empty line ends the header too, since it does not begin with '#'.
    if (!StartsWith(line, "#")) break;
    header.push_back(line);
    at = end + 1;
  }
  meta->Name = DslHeader(header, "#NAME");
  meta->From = LanguageCode(DslHeader(header, "#INDEX_LANGUAGE"));
  meta->To = LanguageCode(DslHeader(header, "#CONTENTS_LANGUAGE"));
  return true;
}

// The text of an XML attribute name="value" (or 'value') in tag, or empty.
std::string XmlAttribute(std::string_view tag, std::string_view name) {
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    size_t p = at + name.size();
    // The name must follow a blank, so the tail of a longer attribute name is passed over and the
    // search goes on after it.
    if (at > 0 && !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
    // The value ends at the same kind of quote that opened it, so the other kind may stand inside
    // it.
    const size_t end = tag.find(tag[p], p + 1);
    if (end == std::string_view::npos) return {};
    return std::string(tag.substr(p + 1, end - p - 1));
  }
  return {};
}

// The text of the first element <name>...</name>, entities decoded, or empty.
std::string XmlElementText(std::string_view xml, const std::string& name) {
  // Matches only an opening tag written without attributes.
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  const size_t at = xml.find(open);
  if (at == std::string_view::npos) return {};
  const size_t from = at + open.size(), end = xml.find(close, from);
  if (end == std::string_view::npos) return {};
  std::string text;
  // "A <b>B</b> &amp; C" gives "A B & C": tags are jumped over, entities decoded and other bytes
  // copied.
  for (size_t i = from; i < end;) {
    if (xml[i] == '<') {  // markup inside the element is left out
      const size_t gt = xml.find('>', i);
      // A tag that does not close before the element's end drops the rest of the text, so i never
      // passes end.
      i = gt == std::string_view::npos || gt > end ? end : gt + 1;
    } else if (xml[i] == '&') {
      // Starting from 1 steps over at least the '&' if DecodeEntity leaves the length as it is.
      size_t length = 1;
      text += DecodeEntity(xml.substr(i, end - i), &length);
      i += length;
    } else {
      text += xml[i++];
    }
  }
  return text;
}

bool ReadXdxfMeta(const std::string& path, TSourceMeta* meta, std::string* error) {
  std::string text;
  if (!ReadMaybeCompressed(path, &text, error)) return false;
  // Everything the reader needs is before the first article.
  const std::string_view head = std::string_view(text).substr(0, text.find("<ar"));
  const size_t tag = head.find("<xdxf");
  if (tag != std::string_view::npos) {
    // If no '>' follows, the count is npos - tag, which substr clips to the rest of head.
    const std::string_view open = head.substr(tag, head.find('>', tag) - tag);
    meta->From = LanguageCode(XmlAttribute(open, "lang_from"));
    meta->To = LanguageCode(XmlAttribute(open, "lang_to"));
  }
  // Tried in order of preference; an element that is absent or blank lets the next one have its
  // turn.
  for (const char* element : {"full_name", "full_title", "title"}) {
    meta->Name = Trimmed(XmlElementText(head, element));
    if (!meta->Name.empty()) break;
  }
  return true;
}

// The body of the dictd entry 00-database-short, its first line left out when it
// is the headword itself.
bool ReadDictdMeta(const std::string& path, TSourceMeta* meta, std::string* error) {
  std::string index;
  if (!ReadMaybeCompressed(path, &index, error)) return false;
  uint64_t offset = 0, length = 0;
  bool found = false;
  for (const char* key : {"00-database-short\t", "00databaseshort\t"}) {
    // The newline in front ties the key to the start of a line; the first line has none, hence the
    // separate test.
    const size_t at = StartsWith(index, key) ? 0 : index.find(std::string("\n") + key);
    if (at == std::string::npos) continue;
    // Past the start of the file, at points to the newline before the key, hence the extra one.
    const size_t from = at == 0 ? std::strlen(key) : at + 1 + std::strlen(key);
    const size_t tab = index.find('\t', from), end = index.find('\n', from);
    // A tab beyond the line's end belongs to the next entry. On a last line without a newline end
    // is npos, so the test lets it pass.
    if (tab == std::string::npos || tab > end) continue;
    found = DecodeDictdNumber(index.substr(from, tab - from), &offset) &&
            DecodeDictdNumber(index.substr(tab + 1, end == std::string::npos ? end : end - tab - 1),
                              &length);
    if (found) break;
  }
  // A dictionary without this entry is still readable; it just has no name.
  if (!found) return true;
  // Relies on the path ending in ".index"; the article file shares the rest of its name, and the
  // compressed one is taken when both exist.
  const std::string base = path.substr(0, path.size() - std::strlen(".index"));
  const std::string dictPath = PathExists(base + ".dict.dz") ? base + ".dict.dz" : base + ".dict";
  std::string dict;
  if (!ReadMaybeCompressed(dictPath, &dict, error, /*emptyAllowed=*/true)) return false;
  // Subtracting avoids the overflow that offset + length could have. With 100 bytes, offset 90 and
  // length 20 fail, since 20 is more than the 10 left.
  if (offset > dict.size() || length > dict.size() - offset) return true;  // names nothing
  std::string body = dict.substr(offset, length);
  const size_t firstEnd = body.find('\n');
  const std::string first = Trimmed(body.substr(0, firstEnd));
  // When the headword is the only line, nothing is left for the name.
  if (StartsWith(first, "00-database-short") || StartsWith(first, "00databaseshort"))
    body = firstEnd == std::string::npos ? "" : body.substr(firstEnd + 1);
  meta->Name = Trimmed(body);
  return true;
}

}  // namespace

const char* DictKindName(TDictKind kind) {
  switch (kind) {
    case TDictKind::RoEn: return "ro-en";
    case TDictKind::EnRo: return "en-ro";
    case TDictKind::Ro: return "ro";
    case TDictKind::En: return "en";
  }
  return "";
}

std::optional<TDictKind> DictKindOf(const std::string& name) {
  // Compares with DictKindName's own strings, so the two directions cannot disagree. The match is
  // exact: "RO-EN" gives none.
  for (TDictKind k : {TDictKind::RoEn, TDictKind::EnRo, TDictKind::Ro, TDictKind::En})
    if (name == DictKindName(k)) return k;
  return std::nullopt;
}

std::optional<TDictKind> DictKindOfLanguages(const std::string& from, const std::string& to) {
  // Full names work as well as codes, and a code passed through LanguageCode again stays the same.
  const std::string f = LanguageCode(from), t = LanguageCode(to);
  if (f == "ro" && t == "en") return TDictKind::RoEn;
  if (f == "en" && t == "ro") return TDictKind::EnRo;
  if (f == "ro" && t == "ro") return TDictKind::Ro;
  if (f == "en" && t == "en") return TDictKind::En;
  return std::nullopt;
}

const char* SourceFormatName(TSourceKind kind) {
  switch (kind) {
    case TSourceKind::Dictd: return "dictd";
    case TSourceKind::Tsv: return "tsv";
    case TSourceKind::StarDict: return "stardict";
    case TSourceKind::Dsl: return "dsl";
    case TSourceKind::Xdxf: return "xdxf";
  }
  return "";
}

std::string LanguageCode(const std::string& language) {
  const std::string l = Lower(Trimmed(language));
  for (const char* en : {"en", "eng", "english", "en-us", "en-gb", "en_us", "en_gb"})
    if (l == en) return "en";
  for (const char* ro : {"ro", "ron", "rum", "rom", "romanian", "rom\xC3\xA2n\xC4\x83", "ro-ro", "ro_ro"})
    if (l == ro) return "ro";
  // Any other language is only trimmed and put in lower case. An empty text stays empty, which
  // ReadSourceMeta takes as missing.
  return l;
}

bool ReadSourceMeta(const std::string& path, TSourceMeta* meta, std::string* error) {
  *meta = {};
  bool ok = true;
  switch (SourceKindOf(path)) {
    case TSourceKind::StarDict: ok = ReadStarDictMeta(path, meta, error); break;
    case TSourceKind::Dsl: ok = ReadDslMeta(path, meta, error); break;
    case TSourceKind::Xdxf: ok = ReadXdxfMeta(path, meta, error); break;
    case TSourceKind::Dictd: ok = ReadDictdMeta(path, meta, error); break;
    // Nothing is read from a TSV file: its name stays empty and its languages can come only from
    // the file name.
    case TSourceKind::Tsv: break;
  }
  if (!ok) return false;
  meta->Name = CleanName(meta->Name);
  // One missing language is enough to take both from the file name; if that holds no pair, the two
  // stay as they are.
  if (meta->From.empty() || meta->To.empty()) LanguagesOfFileName(path, meta);
  return true;
}
