#include "dictionary/translation_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "dictionary/brackets.h"
#include "dictionary/rich_text.h"

namespace {

bool IsOpen(char c) { return c == '(' || c == '['; }
char CloseOf(char c) { return c == '(' ? ')' : ']'; }

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Where the bracket opened at s[0] closes, or npos.
size_t MatchingClose(std::string_view s) {
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == s[0]) ++depth;
    else if (s[i] == CloseOf(s[0]) && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Where the bracket closed at s.back() opens, or npos.
size_t MatchingOpen(std::string_view s) {
  const char close = s.back(), open = close == ')' ? '(' : '[';
  int depth = 0;
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] == close) ++depth;
    else if (s[i] == open && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// "1. a abandona" -> "a abandona"; "2) x" -> "x".
std::string_view WithoutNumbering(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i > 0 && i + 1 < text.size() && (text[i] == '.' || text[i] == ')') && text[i + 1] == ' ')
    return text.substr(i + 2);
  return text;
}

// Translations a bracket may span, and the text they may make together.
constexpr size_t kMaxBracketSpan = 32;

// The last translation of those from first on that the brackets first leaves
// open close in: first itself when it leaves none open, or when none of the
// kMaxBracketSpan after it (within kMaxTranslation bytes) closes them.
size_t ClosingTranslation(const std::vector<std::string>& translations,
                          const std::vector<TLoneBrackets>& lone, size_t first) {
  size_t depth = lone[first].Opens, bytes = translations[first].size();
  for (size_t j = first + 1; depth > 0 && j < translations.size() && j <= first + kMaxBracketSpan;
       ++j) {
    bytes += translations[j].size() + 2;
    if (bytes > kMaxTranslation) break;
    if (lone[j].Closes >= depth) return j;
    depth = depth - lone[j].Closes + lone[j].Opens;
  }
  return first;
}

}  // namespace

std::vector<std::string_view> TranslationTerms(std::string_view text) {
  std::vector<std::string_view> terms;
  // Brackets that all match are followed by their depth; else the pairs are found first.
  const bool lone = LoneBrackets(text).Any();
  const std::vector<TBracketSpan> outer = lone ? OutermostBrackets(MatchBrackets(text).Pairs) : std::vector<TBracketSpan>();
  size_t start = 0, next = 0;  // next: the first pair of outer not passed yet
  int depth = 0;
  auto cut = [&](size_t end) {
    std::string_view term =
        TrimSpaces(WithoutNumbering(TrimSpaces(text.substr(start, end - start))));
    if (!term.empty()) terms.push_back(term);
    start = end + 1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (lone && next < outer.size() && i == outer[next].first) i = outer[next++].second;
    else if (!lone && BracketKind(c) >= 0) depth += IsOpenBracket(c) ? 1 : -1;
    else if ((c == ';' || c == ',') && depth == 0) cut(i);
  }
  cut(text.size());
  return terms;
}

void BalanceBrackets(std::string* balanced) {
  if (!LoneBrackets(*balanced).Any()) return;
  const std::string_view text = *balanced;
  const TBracketMatch b = MatchBrackets(text);
  const std::vector<TBracketSpan> outer = OutermostBrackets(b.Pairs);
  auto insidePair = [&](size_t at) {
    auto after = std::upper_bound(outer.begin(), outer.end(), at,
                                  [](size_t a, const TBracketSpan& p) { return a < p.first; });
    return after != outer.begin() && std::prev(after)->second > at;
  };
  std::string out, closes;  // closes: those of the lone opens kept, innermost last
  std::vector<size_t> kept;  // where the lone opens kept lie in out
  size_t lone = 0, close = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool loneOpen = lone < b.LoneOpens.size() && b.LoneOpens[lone] == i;
    const bool loneClose = close < b.LoneCloses.size() && b.LoneCloses[close] == i;
    lone += loneOpen;
    close += loneClose;
    if (loneOpen && !insidePair(i)) {
      kept.push_back(out.size());
      closes.push_back(CloseOfBracket(text[i]));
    } else if (loneOpen || loneClose) {  // left out, and the blanks it leaves doubled
      while ((out.empty() || out.back() == ' ') && i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  auto trimEnd = [&out] {
    while (!out.empty() && out.back() == ' ') out.pop_back();
  };
  trimEnd();
  while (!kept.empty() && kept.back() + 1 == out.size()) {  // a bracket with nothing after it
    out.pop_back();
    kept.pop_back();
    closes.pop_back();
    trimEnd();
  }
  out.append(closes.rbegin(), closes.rend());
  *balanced = std::move(out);
}

const std::vector<std::string>& JoinedAtBrackets(const std::vector<std::string>& translations,
                                                 std::vector<std::string>* joined) {
  auto leavesOpen = [](const std::string& t) { return LoneBrackets(t).Opens > 0; };
  if (std::none_of(translations.begin(), translations.end(), leavesOpen)) return translations;
  std::vector<TLoneBrackets> lone(translations.size());
  std::transform(translations.begin(), translations.end(), lone.begin(), LoneBrackets);
  joined->clear();
  for (size_t i = 0; i < translations.size(); ++i) {
    joined->push_back(translations[i]);
    const size_t last = ClosingTranslation(translations, lone, i);
    for (; i < last; ++i) {
      const std::string_view piece = TrimSpaces(WithoutNumbering(TrimSpaces(translations[i + 1])));
      if (!piece.empty()) joined->back().append(", ").append(piece);
    }
  }
  return *joined;
}

std::string_view CutAtBlank(std::string_view text, size_t width, bool utf8) {
  if (text.size() <= width) return text;
  size_t cut = text.rfind(' ', width);
  if (cut == std::string_view::npos || cut < width / 2) {
    cut = width;
    while (utf8 && cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  text = text.substr(0, cut);
  while (!text.empty() && (text.back() == ' ' || text.back() == ';')) text.remove_suffix(1);
  return text;
}

std::string InvertedLine(std::string_view headword, std::string_view shortText) {
  return std::string(headword).append(kInvertedDash).append(shortText);
}

namespace {

// The first width characters of UTF-8 text, in bytes.
size_t Utf8Width(std::string_view text, size_t width) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 && chars++ == width) return i;
  return text.size();
}

// Adds a text to the join of *joined (texts joined with "; ", *chars the
// characters in it); returns false once the join is past width characters:
// what follows cannot change where it is cut.
bool JoinShort(std::string_view t, size_t width, std::string* joined, size_t* chars) {
  if (t.empty() || t.size() > kMaxTranslation) return true;
  if (!joined->empty()) {
    joined->append(kTranslationJoin);
    *chars += 2;
  }
  joined->append(t);
  for (char c : t) *chars += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return *chars <= width && joined->size() <= 4 * width;
}

// The join cut to width characters at a blank (its beginning: it stays in place).
void CutShort(size_t width, std::string* joined) {
  joined->resize(CutAtBlank(*joined, Utf8Width(*joined, width), /*utf8=*/true).size());
}

}  // namespace

std::string ShortOfLines(const std::vector<std::string>& texts, size_t width) {
  std::string joined;
  size_t chars = 0;
  for (std::string_view t : texts)
    if (!JoinShort(t, width, &joined, &chars)) break;
  CutShort(width, &joined);
  return joined;
}

void ShortOfArticleInto(std::string_view article, size_t width, std::string* out) {
  out->clear();
  std::string plain;
  if (IsRichArticle(article)) {
    plain = RichToPlain(article);
    article = plain;
  }
  size_t lines = 0, chars = 0;
  for (size_t at = 0; at <= article.size() && lines * 2 <= width; ++lines) {
    const size_t end = std::min(article.find('\n', at), article.size());
    if (!JoinShort(article.substr(at, end - at), width, out, &chars)) break;
    at = end + 1;
  }
  CutShort(width, out);
}

std::string ShortOfArticle(std::string_view article, size_t width) {
  std::string out;
  ShortOfArticleInto(article, width, &out);
  return out;
}

TNoteSplit SplitNotes(std::string_view text) {
  std::string_view rest = TrimSpaces(text);
  std::string lead, trail;
  while (rest.size() > 1 && IsOpen(rest.front())) {
    size_t close = MatchingClose(rest);
    if (close == std::string_view::npos || close + 1 >= rest.size()) break;
    lead += (lead.empty() ? "" : " ") + std::string(rest.substr(0, close + 1));
    rest = TrimSpaces(rest.substr(close + 1));
  }
  while (rest.size() > 1 && (rest.back() == ')' || rest.back() == ']')) {
    size_t open = MatchingOpen(rest);
    if (open == std::string_view::npos || open == 0) break;
    trail = std::string(rest.substr(open)) + (trail.empty() ? "" : " ") + trail;
    rest = TrimSpaces(rest.substr(0, open));
  }
  if (rest.empty()) return {TrimSpaces(text), ""};
  std::string note = lead + (lead.empty() || trail.empty() ? "" : " ") + trail;
  return {rest, note};
}
