/*
 * Builds formatted lines from text and element calls, and reads them back. In TRichWriter,
 * elements_ holds what the caller has open and written_ how many of those have their tags in the
 * current line. Text begins the line and writes missing tags just before a character, EndLine
 * closes the tags but keeps the elements for the next line, and Finish returns the output and
 * resets the writer. RichToPlain and WordOfAddress undo the escaping and the percent-encoding done
 * here.
 */
#include "dictionary/rich_text.h"

#include <algorithm>
#include <cctype>

#include "dictionary/article.h"

namespace {

struct TStyleTags {
  std::string_view Open, Close;
};

// The tags of each TRichStyle, in its order (links take their address from the element).
constexpr TStyleTags kStyleTags[] = {
    {"", ""},
    {"<b>", "</b>"},
    {"<i>", "</i>"},
    {"<u>", "</u>"},
    {"<sub>", "</sub>"},
    {"<sup>", "</sup>"},
    {"<span class=\"pos\">", "</span>"},
    {"<span class=\"gram\">", "</span>"},
    {"<span class=\"ex\">", "</span>"},
    {"<span class=\"tr\">", "</span>"},
    {"<span class=\"trs\">", "</span>"},
    {"<span class=\"com\">", "</span>"},
    {"<span class=\"col\">", "</span>"},
    {"<a href=\"", "</a>"},
    {"<a href=\"", "</a>"},
};

// Control bytes count as blanks. The cast keeps UTF-8 bytes from 0x80 up out of the range where
// char is signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

bool IsLink(TRichStyle s) { return s == TRichStyle::WordLink || s == TRichStyle::WebLink; }

void AppendPercent(std::string* out, unsigned char c) {
  static const char* kHex = "0123456789ABCDEF";
  out->push_back('%');
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 15]);
}

void AppendEscapedChar(std::string* out, char c) {
  if (c == '&') out->append("&amp;");
  else if (c == '<') out->append("&lt;");
  else if (c == '>') out->append("&gt;");
  else out->push_back(c);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

TRichWriter::TRichWriter(TRichLayout layout) : layout_(layout) {
  if (layout_ == TRichLayout::Stored) out_ = kRichMark;
}

// Text calls this at the first character that is no blank, so a line of blanks writes nothing.
// Under Stored the "\n" goes before a line, once lines_ shows there was one. The single digit
// relies on Indent, which lets through 1..9.
void TRichWriter::BeginLine() {
  if (layout_ == TRichLayout::Stored) {
    if (lines_ > 0) out_.push_back('\n');
    if (lines_ > 0 && plain_) plain_->push_back('\n');
    if (indent_ > 0) out_.append("<div class=\"m").append(1, char('0' + indent_)).append("\">");
    tagged_ = tagged_ || indent_ > 0;
  } else {
    out_.append(indent_ > 0 ? "<div class=\"m" : "<div");
    if (indent_ > 0) out_.append(1, char('0' + indent_)).append("\"");
    out_.push_back('>');
  }
  lineOpen_ = true;
}

// Writes the tags of the elements opened since the last run, outermost first. tagged_ is set here
// and not in Open, so an element that gets no text leaves the article plain.
void TRichWriter::OpenWritten() {
  for (; written_ < elements_.size(); ++written_) {
    const TElement& e = elements_[written_];
    tagged_ = tagged_ || e.Style != TRichStyle::None;
    out_.append(kStyleTags[static_cast<size_t>(e.Style)].Open);
    if (IsLink(e.Style)) out_.append(e.Href).append("\">");
  }
}

void TRichWriter::CloseWritten(size_t down) {
  for (; written_ > down; --written_)
    out_.append(kStyleTags[static_cast<size_t>(elements_[written_ - 1].Style)].Close);
}

void TRichWriter::Text(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const char c = utf8[i];
    if (IsBlank(c)) {
      // A blank is only remembered: at a line's start it is dropped, and EndLine forgets one left
      // at the end.
      pendingSpace_ = lineOpen_;
      ++i;
      continue;
    }
    if (!lineOpen_) BeginLine();
    // The space goes out before OpenWritten, so it stands outside an element that begins with a
    // blank.
    if (pendingSpace_) {
      out_.push_back(' ');
      if (plain_) plain_->push_back(' ');
    }
    pendingSpace_ = false;
    OpenWritten();
    // A run of characters that need no entity is written at once.
    size_t end = i;
    while (end < utf8.size() && !IsBlank(utf8[end]) && utf8[end] != '&' && utf8[end] != '<' &&
           utf8[end] != '>')
      ++end;
    // No run means c is one of the three escaped characters; ++end then lets the plain copy take
    // it unescaped.
    if (end == i) {
      escaped_ = true;
      AppendEscapedChar(&out_, c);
      ++end;
    } else {
      out_.append(utf8.substr(i, end - i));
    }
    if (plain_) plain_->append(utf8.substr(i, end - i));
    i = end;
  }
}

void TRichWriter::EndLine(bool keepEmpty) {
  if (lineOpen_) {
    CloseWritten(0);
    if (indent_ > 0 || layout_ == TRichLayout::Blocks) out_.append("</div>");
    if (layout_ == TRichLayout::Blocks) out_.push_back('\n');
    ++lines_;
  } else if (keepEmpty) {
    // lines_ counts an empty line even when no "\n" is written for it, so the next line gets its
    // separator: "a", an empty line and "b" give "a", "\n", "\nb".
    if (layout_ == TRichLayout::Stored && lines_ > 0) out_.push_back('\n');
    if (lines_ > 0 && plain_) plain_->push_back('\n');
    if (layout_ == TRichLayout::Blocks) out_.append("<br>\n");
    ++lines_;
  }
  lineOpen_ = pendingSpace_ = false;
  indent_ = 0;
}

void TRichWriter::Indent(int steps) {
  // Once the line is open its div, or the lack of one, is already written.
  if (!lineOpen_) indent_ = steps >= 1 && steps <= 9 ? steps : 0;
}

void TRichWriter::Open(TRichStyle style, int key) {
  if (elements_.size() >= kMaxDepth) {
    ++overflow_;
    return;
  }
  if (IsLink(style)) style = TRichStyle::None;  // a link without an address
  elements_.push_back({style, key, {}});
}

void TRichWriter::OpenLink(TRichStyle style, std::string_view target, int key) {
  std::string href;
  // A link inside a link becomes a None element, so its own end tag is still matched.
  if (InLink() || !IsLink(style)) {
    style = TRichStyle::None;
  } else if (style == TRichStyle::WebLink) {
    std::string address;
    if (SafeWebAddress(target, &address)) {
      for (char c : address)
        if (c == '&') href.append("&amp;");
        else if (IsBlank(c) || c == '"' || c == '\'' || c == '<' || c == '>')
          AppendPercent(&href, static_cast<unsigned char>(c));
        else href.push_back(c);
    } else {
      style = TRichStyle::None;
    }
  } else {
    href = kWordScheme;
    // "a b" becomes "a%20b"; WordOfAddress reverses this.
    for (char c : target) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') href.push_back(c);
      else AppendPercent(&href, u);
    }
  }
  if (elements_.size() >= kMaxDepth) {
    ++overflow_;
    return;
  }
  elements_.push_back({style, key, std::move(href)});
}

void TRichWriter::CloseAll() {
  // Has to come before clear(), as CloseWritten looks up the end tags in elements_.
  EndLine();
  elements_.clear();
  overflow_ = 0;
}

bool TRichWriter::InLink() const {
  return std::any_of(elements_.begin(), elements_.end(),
                     [](const TElement& e) { return IsLink(e.Style); });
}

// The element need not be the innermost one. With bold and then italic written, closing bold
// writes both end tags, removes bold and leaves written_ at 0, so the next text opens italic
// again. A key that is not found is taken for an element past kMaxDepth.
void TRichWriter::Close(int key) {
  for (size_t k = elements_.size(); k-- > 0;) {
    if (elements_[k].Key != key) continue;
    if (k < written_) CloseWritten(k);
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(k));
    return;
  }
  if (overflow_ > 0) --overflow_;
}

std::string TRichWriter::Finish() {
  EndLine();
  std::string out;
  out.swap(out_);
  // With no tag written the result is plain text: the copy kept, else the output decoded if it
  // holds entities, else the output without its mark.
  if (layout_ == TRichLayout::Stored && !tagged_) {
    // Plain text that itself begins with the mark stays in the stored form.
    std::string plain = plain_     ? *plain_
                        : escaped_ ? RichToPlain(out)
                                   : out.substr(kRichMark.size());
    if (!IsRichArticle(plain)) out = std::move(plain);
  }
  if (layout_ == TRichLayout::Blocks && !out.empty()) out.pop_back();  // the last line's "\n"
  elements_.clear();
  written_ = overflow_ = lines_ = 0;
  tagged_ = escaped_ = false;
  // KeepPlain has to be called again for the next article.
  plain_ = nullptr;
  if (layout_ == TRichLayout::Stored) out_ = kRichMark;
  return out;
}

bool IsRichArticle(std::string_view article) {
  return article.substr(0, kRichMark.size()) == kRichMark;
}

std::string RichToPlain(std::string_view article) {
  if (!IsRichArticle(article)) return std::string(article);
  article.remove_prefix(kRichMark.size());
  std::string out;
  out.reserve(article.size());
  for (size_t i = 0; i < article.size(); ++i) {
    const char c = article[i];
    if (c == '<') {
      // The first '>' ends the tag, because the writer escapes '>' in text and percent-encodes it
      // in addresses.
      const size_t close = article.find('>', i);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '&') {
      size_t n = 1;
      out += DecodeEntity(article.substr(i), &n);
      i += n - 1;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void AppendEscapedRich(std::string_view plain, std::string* out) {
  for (char c : plain) AppendEscapedChar(out, c);
}

std::string StoredLine(std::string_view text, TRichStyle style) {
  TRichWriter w;
  w.Open(style, 0);
  w.Text(text);
  std::string line = w.Finish();
  if (!IsRichArticle(line)) {  // nothing formatted: plain text, escaped here
    std::string escaped;
    AppendEscapedRich(line, &escaped);
    return escaped;
  }
  return line.substr(kRichMark.size());
}

// Call this once for a text: the result begins with the mark too, so a second call would escape it
// again.
void KeepPlainAsPlain(std::string* text) {
  if (!IsRichArticle(*text)) return;
  std::string stored(kRichMark);
  AppendEscapedRich(*text, &stored);
  *text = std::move(stored);
}

bool SafeWebAddress(std::string_view href, std::string* address) {
  // Entities decoded and blanks and control bytes taken out first, as a browser reads it.
  std::string decoded;
  for (size_t i = 0; i < href.size();) {
    if (href[i] == '&') {
      size_t n = 1;
      decoded += DecodeEntity(href.substr(i), &n);
      i += n;
    } else {
      decoded.push_back(href[i++]);
    }
  }
  std::string clean;
  for (char c : decoded)
    if (!IsBlank(c)) clean.push_back(c);
  std::string lower = clean.substr(0, 8);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t scheme = lower.rfind("http://", 0) == 0    ? 7
                        : lower.rfind("https://", 0) == 0 ? 8
                                                          : 0;
  if (scheme == 0 || clean.size() == scheme) return false;
  *address = "http" + std::string(scheme == 8 ? "s" : "") + "://" + clean.substr(scheme);
  return true;
}

bool WordOfAddress(std::string_view href, std::string* word) {
  if (href.substr(0, kWordScheme.size()) != kWordScheme) return false;
  href.remove_prefix(kWordScheme.size());
  word->clear();
  for (size_t i = 0; i < href.size(); ++i) {
    // A '%' without two hex digits after it is kept as it is; "%20" gives 2 * 16 + 0 = 32, a
    // space.
    const int hi = href[i] == '%' && i + 2 < href.size() ? HexValue(href[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(href[i + 2]) : -1;
    if (lo >= 0) {
      word->push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      word->push_back(href[i]);
    }
  }
  return true;
}
