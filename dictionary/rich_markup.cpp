/*
 * Reads dictionary markup in one pass and replays it as calls on a TRichWriter, which does the
 * escaping, blank squashing and tag writing. MarkupToRich is the scanner: it takes one tag, entity
 * or run of text at a time and turns tags into line ends, indentation, or an Open and Close pair
 * whose key is the element's index in kElements. MarkupArticle and PaneHtml wrap it for storing
 * and for display; BracedToRich has a loop of its own. A writer lives for one call and hands over
 * its text through Finish.
 */
#include "dictionary/rich_markup.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Opening and closing tags of these both end the line; a repeated EndLine writes no empty line, so
// adjacent list items leave no gap.
constexpr std::string_view kBreakTags[] = {"br", "p",  "li", "div", "blockquote", "hr",
                                           "dd", "dt", "ul", "ol",  "table",      "h1",
                                           "h2", "h3", "h4", "h5",  "h6",         "def"};

// What an element of the sources gives; its index in kElements is its key.
struct TElementMeaning {
  std::string_view Name;
  TRichStyle Style;
};

// Aliases such as b and strong share a style but have separate keys, so the end tag of one does
// not close the other.
constexpr TElementMeaning kElements[] = {
    {"b", TRichStyle::Bold},           {"strong", TRichStyle::Bold},
    {"i", TRichStyle::Italic},         {"em", TRichStyle::Italic},
    {"u", TRichStyle::Underline},      {"ins", TRichStyle::Underline},
    {"sub", TRichStyle::Sub},          {"sup", TRichStyle::Sup},
    {"ex", TRichStyle::Example},       {"co", TRichStyle::Comment},
    {"tr", TRichStyle::Transcription}, {"c", TRichStyle::Colour},
    {"font", TRichStyle::Colour},      {"abr", TRichStyle::Grammar},
    {"gr", TRichStyle::Grammar},       {"pos", TRichStyle::PartOfSpeech},
    {"dtrn", TRichStyle::Translation}, {"kref", TRichStyle::WordLink},
    {"iref", TRichStyle::WebLink},     {"a", TRichStyle::WebLink},
    {"span", TRichStyle::None},
};

// These are the class names kStyleTags writes, so a stored article read back gets the same styles.
// The class tr is a translation, while the element tr above is a transcription.
constexpr std::pair<std::string_view, TRichStyle> kClasses[] = {
    {"pos", TRichStyle::PartOfSpeech},  {"gram", TRichStyle::Grammar},
    {"ex", TRichStyle::Example},        {"tr", TRichStyle::Translation},
    {"trs", TRichStyle::Transcription}, {"com", TRichStyle::Comment},
    {"col", TRichStyle::Colour},
};

// How far a cross-reference's text is looked for: a longer one links nothing.
constexpr size_t kMaxLinkText = 1024;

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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of attribute name (lower case) in tag, quoted or not, entities left as they are.
bool AttributeOf(std::string_view tag, std::string_view name, std::string* value) {
  size_t i = 1;
  while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '>') ++i;  // the element's name
  while (i < tag.size()) {
    while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/')) ++i;
    const size_t from = i;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '>') ++i;
    std::string attr(tag.substr(from, i - from));
    for (char& c : attr) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    std::string_view v;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      const char quote = i < tag.size() && (tag[i] == '"' || tag[i] == '\'') ? tag[i] : 0;
      const size_t start = quote ? i + 1 : i;
      size_t end = start;
      while (end < tag.size() &&
             (quote ? tag[end] != quote : !IsSpace(tag[end]) && tag[end] != '>'))
        ++end;
      v = tag.substr(start, end - start);
      i = quote && end < tag.size() ? end + 1 : end;
    }
    // At the final '>' no name is read and i has not moved; this step is what lets the loop end.
    if (attr.empty() && i == from) ++i;  // a stray '=' or quote
    if (!attr.empty() && attr == name) {
      *value = std::string(v);
      return true;
    }
  }
  return false;
}

// The text of markup: tags removed, entities decoded, blanks squashed.
std::string InnerText(std::string_view markup) {
  // No element is opened, so Finish gives plain text, or the stored form if that text begins with
  // the mark; RichToPlain turns both into the text.
  TRichWriter w;
  for (size_t i = 0; i < markup.size(); ++i) {
    if (markup[i] == '<') {
      const size_t close = markup.find('>', i);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (markup[i] == '&') {
      size_t n = 1;
      w.Text(DecodeEntity(markup.substr(i), &n));
      i += n - 1;
    } else {
      w.Text(markup.substr(i, 1));
    }
  }
  return RichToPlain(w.Finish());
}

// The text of a <kref> that begins at from (after its tag), up to its end tag.
bool LinkTextAt(std::string_view article, size_t from, std::string_view endTag, std::string* text) {
  // The end tag must lie wholly inside the window: with the 7 bytes of the kref end tag, the text
  // may have at most 1024 - 7 = 1017 bytes.
  const size_t end = article.substr(from, kMaxLinkText).find(endTag);
  if (end == std::string_view::npos) return false;
  *text = InnerText(article.substr(from, end));
  return true;
}

void OpenAnchor(std::string_view tag, int key, TRichWriter* w) {
  std::string href, word;
  if (!AttributeOf(tag, "href", &href)) return w->Open(TRichStyle::None, key);
  // "bword://" is how StarDict's HTML names another headword.
  constexpr std::string_view kBword = "bword://";
  // A bare scheme with no word after it falls through to OpenLink, which finds no http address and
  // opens a None element.
  if (href.size() > kBword.size() && href.compare(0, kBword.size(), kBword) == 0)
    return w->OpenLink(TRichStyle::WordLink,
                       InnerText(std::string_view(href).substr(kBword.size())), key);
  if (WordOfAddress(href, &word)) return w->OpenLink(TRichStyle::WordLink, word, key);
  w->OpenLink(TRichStyle::WebLink, href, key);
}

// Makes one Open or OpenLink call on each path, with style None where the tag gives no formatting,
// so that its end tag does not close an outer element of the same key. A kref looks ahead for its
// text from after, the index just past the tag.
void OpenElement(std::string_view article, size_t after, std::string_view tag, int key,
                 TRichWriter* w) {
  const TElementMeaning& e = kElements[key];
  std::string value;
  if (e.Name == "a") return OpenAnchor(tag, key, w);
  if (e.Name == "iref") {
    if (AttributeOf(tag, "href", &value)) return w->OpenLink(TRichStyle::WebLink, value, key);
    return w->Open(TRichStyle::None, key);
  }
  if (e.Name == "kref") {
    if (LinkTextAt(article, after, "</kref>", &value))
      return w->OpenLink(TRichStyle::WordLink, value, key);
    return w->Open(TRichStyle::None, key);
  }
  if (e.Name == "span") {
    TRichStyle style = TRichStyle::None;
    if (AttributeOf(tag, "class", &value))
      for (auto [name, s] : kClasses)
        if (value == name) style = s;
    return w->Open(style, key);
  }
  if (e.Name == "font" && !AttributeOf(tag, "color", &value)) return w->Open(TRichStyle::None, key);
  w->Open(e.Style, key);
}

// The indentation a stored line's <div class="mN"> gives, 0 for none.
int IndentOf(std::string_view tag) {
  // "m3" gives '3' - '0' = 3; "m0", "m12" and "x3" give 0.
  std::string value;
  if (!AttributeOf(tag, "class", &value) || value.size() != 2 || value[0] != 'm') return 0;
  return value[1] >= '1' && value[1] <= '9' ? value[1] - '0' : 0;
}

}  // namespace

void MarkupToRich(std::string_view article, TArticleMarkup markup,
                  const std::vector<std::string_view>& dropElements, TRichWriter* w) {
  const bool tags = markup != TArticleMarkup::Plain, stored = markup == TArticleMarkup::Stored;
  if (stored && IsRichArticle(article)) article.remove_prefix(kRichMark.size());
  int dropping = 0;   // depth inside elements whose content is left out
  size_t nextGt = 0;  // the first '>' at or after the last tag looked at (npos: none)
  for (size_t i = 0; i < article.size();) {
    const char c = article[i];
    if (c == '\n' || c == '\r') {
      // Outside Stored, "\r\n" ends the line twice and the second, empty one is left out. Stored
      // keeps empty lines, so a "\r" there would add one.
      if (!(stored && c == '\r')) w->EndLine(stored);
      ++i;
      continue;
    }
    // Once no '>' is left, nextGt stays npos and later '<' start no new search; this keeps the
    // scan linear.
    if (tags && c == '<' && nextGt != std::string_view::npos && nextGt <= i)
      nextGt = article.find('>', i);
    // A '<' that no '>' follows opens no tag: it is text, and the rest is read as usual.
    if (tags && c == '<' && nextGt != std::string_view::npos) {
      const std::string_view tag = article.substr(i, nextGt - i + 1);
      i = nextGt + 1;
      const std::string name = TagName(tag);
      const bool closing = IsClosing(tag), selfClosing = IsSelfClosing(tag);
      // One depth counts all dropped names: nested ones go 1, 2, 1, 0. Without the floor a stray
      // end tag would give -1, which also holds text back. Elements and line ends inside are still
      // handled.
      if (std::find(dropElements.begin(), dropElements.end(), name) != dropElements.end() &&
          !selfClosing)
        dropping = std::max(0, dropping + (closing ? -1 : 1));
      // Comes before the kBreakTags test, as div is there too: its end tag would end the line and
      // the "\n" after it would add an empty one.
      if (stored && name == "div") {
        if (!closing) w->Indent(IndentOf(tag));
        continue;
      }
      if (std::find(std::begin(kBreakTags), std::end(kBreakTags), name) != std::end(kBreakTags))
        w->EndLine();
      const auto e = std::find_if(std::begin(kElements), std::end(kElements),
                                  [&](const TElementMeaning& m) { return m.Name == name; });
      if (e == std::end(kElements) || selfClosing) continue;
      const int key = static_cast<int>(e - std::begin(kElements));
      if (closing) w->Close(key);
      else OpenElement(article, i, tag, key, w);
      continue;
    }
    if (tags && c == '&') {
      size_t n = 1;
      const std::string decoded = DecodeEntity(article.substr(i), &n);
      if (!dropping) w->Text(decoded);
      i += n;
      continue;
    }
    // A '<' without a '>' gets here with end == i, and the step to i + 1 writes it as text: "a <
    // b" goes out as "a ", "<" and " b".
    const size_t end = std::min(article.find_first_of(tags ? "\n\r<&" : "\n\r", i), article.size());
    if (!dropping) w->Text(article.substr(i, std::max<size_t>(end, i + 1) - i));
    i = std::max<size_t>(end, i + 1);
  }
}

void MarkupArticle(std::string_view markup, TArticleMarkup kind,
                   const std::vector<std::string_view>& dropElements, std::string* article,
                   std::vector<std::string>* parts) {
  TRichWriter writer;
  std::string plain;
  // Must be set before any text is written; plain has to outlive Finish, which may read it and
  // then drops the pointer.
  writer.KeepPlain(&plain);
  MarkupToRich(markup, kind, dropElements, &writer);
  *article = writer.Finish();
  AppendLines(plain, parts);
  if (!IsRichArticle(*article)) article->clear();
}

std::string BracedToRich(std::string_view article) {
  // Text that begins with the mark goes through the writer even without a brace; returned as it
  // is, it would pass for the stored form.
  if (article.find('{') == std::string_view::npos && !IsRichArticle(article))
    return std::string(article);
  TRichWriter w;
  constexpr int kBrace = 0;
  for (size_t i = 0; i < article.size();) {
    const char c = article[i];
    if (c == '\n') {
      w.EndLine();
      ++i;
      continue;
    }
    if (c == '{' && !w.InLink()) {
      // Counted from the '{'. A line end first, or no '}' within 1024 bytes, means no link, so an
      // opened link has its '}' on the same line. For "{cat}" close is 4 and the target is 4 - 1 =
      // 3 bytes, "cat".
      const size_t close = article.substr(i, kMaxLinkText).find_first_of("}\n");
      w.Text("{");
      ++i;
      if (close != std::string_view::npos && article[i - 1 + close] == '}')
        w.OpenLink(TRichStyle::WordLink, article.substr(i, close - 1), kBrace);
      continue;
    }
    if (c == '}' && w.InLink()) {
      w.Close(kBrace);
      w.Text("}");
      ++i;
      continue;
    }
    // Searching from i + 1 takes a '{' inside a link, or a '}' outside one, as text.
    const size_t end = std::min(article.find_first_of("\n{}", i + 1), article.size());
    w.Text(article.substr(i, end - i));
    i = end;
  }
  return w.Finish();
}

std::string PaneHtml(std::string_view headword, std::string_view article) {
  TRichWriter w(TRichLayout::Blocks);
  constexpr int kHeadword = 0;
  if (!headword.empty()) {
    // Closed again before the article is read, because key 0 is also that of b in kElements.
    w.Open(TRichStyle::Bold, kHeadword);
    w.Text(headword);
    w.Close(kHeadword);
    w.EndLine();
  }
  if (IsRichArticle(article)) {
    MarkupToRich(article, TArticleMarkup::Stored, {}, &w);
  } else {
    // The <= makes "a\n" give a line and an empty one, and an empty article one empty line.
    for (size_t at = 0; at <= article.size();) {
      const size_t end = std::min(article.find('\n', at), article.size());
      w.Text(article.substr(at, end - at));
      w.EndLine(true);
      at = end + 1;
    }
  }
  return w.Finish();
}

void AppendLines(std::string_view plain, std::vector<std::string>* parts) {
  for (size_t at = 0; at < plain.size();) {
    const size_t end = std::min(plain.find('\n', at), plain.size());
    if (end > at) parts->emplace_back(plain.substr(at, end - at));
    at = end + 1;
  }
}
