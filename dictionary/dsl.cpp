// DSL dictionaries: headword lines at the start of a line, card lines
// indented by tab or space, markup in square brackets.
#include "dictionary/dsl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dictionary/article.h"
#include "dictionary/dict_text.h"
#include "dictionary/progress.h"
#include "dictionary/rich_markup.h"

namespace {

// Takes bytes two at a time, without a byte order mark; an odd byte at the end is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) -> uint32_t {
    const uint8_t a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t u = unit(i);
    // A high surrogate is joined only with a low one right after it; otherwise the unit goes on
    // alone.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step then passes the low
        // half.
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    out += Utf8Of(u);
  }
  return out;
}

// Walks a DSL line: an escaped character goes to onText(i, true) with i its
// index; a tag ("b", "/c", "m2") to onTag(tag, the rest of the line after it);
// media [s]...[/s] are skipped whole; any other character to onText(i, false),
// which returns how many characters after it it took too.
template <typename TOnText, typename TOnTag>
void WalkDslLine(std::string_view line, TOnText onText, TOnTag onTag) {
  int media = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      if (!media) onText(i + 1, true);
      ++i;
      continue;
    }
    if (c == '[') {
      size_t close = line.find(']', i);
      if (close == std::string_view::npos) close = line.size() - 1;
      std::string_view tag = line.substr(i + 1, close - i - 1);
      if (tag == "s") ++media;
      else if (tag == "/s" && media > 0) --media;
      else if (!media) onTag(tag, line.substr(close + 1));
      i = close;
      continue;
    }
    if (!media) i += onText(i, false);
  }
}

// The text of a card line or headword with its markup removed; media and
// escapes resolved; ~ replaced by tilde (when not null).
std::string StripDsl(std::string_view line, const std::string* tilde, bool dropUnsorted) {
  std::string out;
  int unsorted = 0;
  auto onText = [&](size_t i, bool escaped) -> size_t {
    const char c = line[i];
    if (escaped) {
      if (!unsorted) out.push_back(c);
    } else if (dropUnsorted && c == '{') {
      ++unsorted;
    } else if (dropUnsorted && c == '}' && unsorted > 0) {
      --unsorted;
    } else if (!unsorted) {
      if (c == '~' && tilde) out += *tilde;
      else if (c != '{' && c != '}') out.push_back(c);
    }
    return 0;
  };
  WalkDslLine(line, onText, [](std::string_view, std::string_view) {});
  return SquashBlanks(out);
}

// What a DSL tag gives; its index in kDslTags is its key.
constexpr std::pair<std::string_view, TRichStyle> kDslTags[] = {
    {"b", TRichStyle::Bold},          {"i", TRichStyle::Italic},
    {"u", TRichStyle::Underline},     {"sub", TRichStyle::Sub},
    {"sup", TRichStyle::Sup},         {"c", TRichStyle::Colour},
    {"p", TRichStyle::Grammar},       {"ex", TRichStyle::Example},
    {"trn", TRichStyle::Translation}, {"t", TRichStyle::Transcription},
    {"com", TRichStyle::Comment},     {"ref", TRichStyle::WordLink},
    {"url", TRichStyle::WebLink},
};
constexpr int kAngleLink = static_cast<int>(std::size(kDslTags));
// How far the end of a link's text is looked for: a longer one links nothing.
constexpr size_t kMaxDslLink = 1024;

// A DSL tag ("c green", "/b", "m2") read into the writer; rest is the line after it.
void DslTag(std::string_view tag, std::string_view rest, const std::string* tilde, TRichWriter* w) {
  const bool closing = !tag.empty() && tag[0] == '/';
  if (closing) tag.remove_prefix(1);
  const std::string_view name = tag.substr(0, tag.find(' '));
  if (name.size() == 2 && name[0] == 'm' && name[1] >= '0' && name[1] <= '9') {
    if (!closing) w->Indent(name[1] - '0');
    return;
  }
  const auto* e = std::find_if(std::begin(kDslTags), std::end(kDslTags),
                               [&](const auto& t) { return t.first == name; });
  if (e == std::end(kDslTags)) return;
  const int key = static_cast<int>(e - std::begin(kDslTags));
  if (closing) return w->Close(key);
  if (e->second != TRichStyle::WordLink && e->second != TRichStyle::WebLink)
    return w->Open(e->second, key);
  const std::string end = "[/" + std::string(name) + "]";
  const size_t at = rest.substr(0, kMaxDslLink).find(end);
  if (at == std::string_view::npos) return w->Open(TRichStyle::None, key);
  w->OpenLink(e->second, StripDsl(rest.substr(0, at), tilde, false), key);
}

// A card line into the writer, as StripDsl reads it, its markup kept.
void DslLineToRich(std::string_view line, const std::string* tilde, TRichWriter* w) {
  auto onText = [&](size_t i, bool escaped) -> size_t {
    const char c = line[i];
    if (escaped) {
      w->Text(line.substr(i, 1));
    } else if (line.substr(i, 2) == "<<" && !w->InLink()) {
      const size_t end = line.substr(i + 2, kMaxDslLink).find(">>");
      w->Text("<<");
      if (end != std::string_view::npos)
        w->OpenLink(TRichStyle::WordLink, StripDsl(line.substr(i + 2, end), tilde, false),
                    kAngleLink);
      return 1;
    } else if (line.substr(i, 2) == ">>" && w->InLink()) {
      w->Close(kAngleLink);
      w->Text(">>");
      return 1;
    } else if (c == '~' && tilde) {
      w->Text(*tilde);
    } else if (c != '{' && c != '}') {
      w->Text(line.substr(i, 1));
    }
    return 0;
  };
  WalkDslLine(line, onText,
              [&](std::string_view tag, std::string_view rest) { DslTag(tag, rest, tilde, w); });
  w->EndLine();
}

}  // namespace

std::string DslToUtf8(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE)
    return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE &&
      static_cast<uint8_t>(bytes[1]) == 0xFF)
    return Utf16ToUtf8(bytes.substr(2), true);
  // The marks are tested before the guess from a zero second byte, and are not part of the result.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  // UTF-16 LE without a mark: "#" then a zero byte.
  if (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0) return Utf16ToUtf8(bytes, false);
  return std::string(bytes);
}

// Comments do not nest, the first "}}" ends one: "a{{b{{c}}d" gives "ad". Escaped pairs are copied
// with their backslash, for StripDsl to resolve later.
std::string DropDslComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Once a search for "}}" has failed, later ones would fail too, so they are not repeated.
  bool unclosed = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out.push_back(text[i]);
      out.push_back(text[++i]);
      continue;
    }
    if (!unclosed && text.substr(i, 2) == "{{") {
      const size_t end = text.find("}}", i + 2);
      if (end != std::string_view::npos) {
        // Stops on the second closing brace; the loop's own step passes it.
        i = end + 1;
        continue;
      }
      // No "}}" further on: the rest is text (ReadDsl refuses such a file before).
      unclosed = true;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Follows the same escape and closing rules as DropDslComments, and the two must stay in step: a
// text that passes here has an end for each comment found there. Answers the offset of the opening
// braces, or npos.
size_t UnclosedDslComment(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] != '{' || text[i + 1] != '{') continue;
    const size_t end = text.find("}}", i + 2);
    if (end == std::string_view::npos) return i;
    i = end + 1;
  }
  return std::string_view::npos;
}

TDslCard MakeDslCard(const std::vector<std::string_view>& heads,
                     const std::vector<std::string_view>& body) {
  TDslCard card;
  for (std::string_view h : heads) {
    std::string key = StripDsl(h, nullptr, true);
    if (!key.empty()) card.Headwords.push_back(std::move(key));
  }
  const std::string tilde = card.Headwords.empty() ? std::string() : card.Headwords.front();
  TRichWriter writer;
  std::string plain;
  writer.KeepPlain(&plain);
  for (std::string_view line : body) DslLineToRich(line, &tilde, &writer);
  card.Article = writer.Finish();
  AppendLines(plain, &card.Parts);
  if (!IsRichArticle(card.Article)) card.Article.clear();
  return card;
}

bool ReadDsl(const std::string& path, TEntrySink* sink, TSkipLog* skips, int64_t* entries,
             std::string* error) {
  std::string raw;
  if (!ReadMaybeCompressed(path, &raw, error)) return false;
  const std::string text = DslToUtf8(raw);
  raw.clear();
  raw.shrink_to_fit();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos ||
      text[text.find_first_not_of(" \t\r\n")] != '#') {
    *error = path + ": not a DSL dictionary (it must begin with headers such as #NAME)";
    return false;
  }
  if (const size_t open = UnclosedDslComment(text); open != std::string::npos) {
    const auto line =
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(open), '\n');
    *error = path + ": the {{comment}} begun on line " + std::to_string(line + 1) +
             " never ends (no }}); the file is refused";
    return false;
  }
  sink->Expect(static_cast<int64_t>(text.size()));
  TProgress progress("reading " + BaseNameOf(path), 1);
  ParseDsl(text, [&](const TDslCard& card) {
    if (card.Headwords.empty()) {
      skips->Add("DSL card without a headword", card.Parts.empty() ? "" : card.Parts.front());
      return;
    }
    for (const std::string& h : card.Headwords) {
      ++*entries;
      sink->Entry(h, card.Parts, card.Article);
    }
  });
  progress.Advance(1);
  return true;
}
