#include "dictionary/dictd_headword.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "dictionary/dict_text.h"

namespace {

// The code point at text[*i], *i moved past it; a malformed byte stands for itself.
char32_t Next(std::string_view text, size_t* i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = b(*i);
  size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (*i + n > text.size()) n = 1;
  char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(*i + k) & 0xC0) != 0x80) {
      n = 1;
      cp = lead;
      break;
    }
    cp = (cp << 6) | (b(*i + k) & 0x3F);
  }
  *i += n;
  return cp;
}

locale_t Utf8Locale() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return utf8;
}

char32_t Lower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return Utf8Locale() ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), Utf8Locale())) : c;
}

// Letters, digits and blanks: what dictfmt keeps of a headword by default.
bool Kept(char32_t c) {
  if (c < 0x80)
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == ' ' ||
           c == '\t';
  return Utf8Locale() && iswalnum_l(static_cast<wint_t>(c), Utf8Locale());
}

}  // namespace

std::string DictdHeadword(std::string_view indexWord, std::string_view firstLine,
                          std::string* rest) {
  const std::string word = SquashBlanks(indexWord);
  size_t w = 0, f = 0;
  while (w < word.size() && f < firstLine.size()) {
    size_t nextW = w, nextF = f;
    const char32_t a = Next(word, &nextW), b = Next(firstLine, &nextF);
    if (Lower(a) == Lower(b) || (a == ' ' && (b == ' ' || b == '\t'))) {
      w = nextW;
      f = nextF;
    } else if (!Kept(b)) {
      f = nextF;  // a character dictfmt left out of the index word
    } else {
      break;
    }
  }
  size_t after = f;
  const bool wordEnds = after >= firstLine.size() || !Kept(Next(firstLine, &after)) ||
                        firstLine[f] == ' ' || firstLine[f] == '\t';
  if (word.empty() || w < word.size() || !wordEnds) {
    *rest = SquashBlanks(firstLine);
    return word;
  }
  // Closing marks written right after the word ("e-mail!") stay with the article.
  *rest = SquashBlanks(firstLine.substr(f));
  return SquashBlanks(firstLine.substr(0, f));
}
