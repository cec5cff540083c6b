/*
 * Prepares source text for the dictionary: blanks are squashed while it is still UTF-8, then it is
 * converted to the Windows-1250 code page, and lower-casing and comparing work on the converted
 * bytes. Both of these go through one table, so equal lower-case texts also compare as equal.
 * Nothing here keeps state between calls.
 */
#include "dictionary/dict_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "base/codepage/codepage.h"
#include "base/codepage/cp1250_letters.h"

namespace {

// Space and the control characters (tab, CR, LF, zero byte...) count as blanks.
bool IsBlank(char c) { return static_cast<uint8_t>(c) <= 0x20 || c == 0x7F; }

constexpr const std::array<uint8_t, 256>& kLower = kCp1250Lower;

// The code point at text[i] and the length of its UTF-8 sequence (1 for a stray byte).
char32_t DecodeUtf8(std::string_view text, size_t i, size_t* length) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = b(i);
  size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end of the text counts as one byte, so the loop below never reads
  // past it.
  if (i + n > text.size()) n = 1;
  // The mask keeps the lead byte's payload: C4 83 gives 4, then 4 * 64 + 3 = U+0103.
  char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
  *length = n;
  return cp;
}

// Names the first character of utf8 that does not survive the conversion.
std::string FirstLacking(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    size_t n = 1;
    char32_t cp = DecodeUtf8(utf8, i, &n);
    std::string_view ch = utf8.substr(i, n);
    std::string one;
    if (ch != "?" && (!Utf8ToCodePage(ch, kDictCodePage, one) || one == "?")) {
      char name[32];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
      return std::string(name) + " '" + std::string(ch) + "'";
    }
    i += n;
  }
  return "an invalid UTF-8 sequence";
}

}  // namespace

std::string SquashBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (char c : text) {
    if (IsBlank(c)) {
      // Blanks only mark a space as due, written before the next character; leading and trailing
      // ones therefore leave nothing.
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    out.push_back(c);
  }
  return out;
}

std::string ToDictText(std::string_view utf8, std::string* lacking) {
  std::string out;
  Utf8ToCodePage(utf8, kDictCodePage, out);
  lacking->clear();
  if (std::count(out.begin(), out.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
    *lacking = FirstLacking(utf8);
  return out;
}

std::string LowerDictText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kLower[static_cast<uint8_t>(c)]);
  return out;
}

uint8_t LowerDictByte(uint8_t c) { return kLower[c]; }

int CompareLowerDictText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = kLower[static_cast<uint8_t>(a[i])], y = kLower[static_cast<uint8_t>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  // With a common beginning the shorter text sorts first.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
