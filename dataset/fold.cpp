#include "dataset/fold.h"

#include <array>
#include <utility>

namespace {

// Windows-1250 letters with a diacritic (both cases) and their base letters.
constexpr std::pair<uint8_t, char> kBaseLetters[] = {
    {0x8A, 's'}, {0x9A, 's'}, {0x8C, 's'}, {0x9C, 's'}, {0x8D, 't'}, {0x9D, 't'}, {0x8E, 'z'},
    {0x9E, 'z'}, {0x8F, 'z'}, {0x9F, 'z'}, {0xA3, 'l'}, {0xB3, 'l'}, {0xA5, 'a'}, {0xB9, 'a'},
    {0xAA, 's'}, {0xBA, 's'}, {0xAF, 'z'}, {0xBF, 'z'}, {0xBC, 'l'}, {0xBE, 'l'}, {0xC0, 'r'},
    {0xE0, 'r'}, {0xC1, 'a'}, {0xE1, 'a'}, {0xC2, 'a'}, {0xE2, 'a'}, {0xC3, 'a'}, {0xE3, 'a'},
    {0xC4, 'a'}, {0xE4, 'a'}, {0xC5, 'l'}, {0xE5, 'l'}, {0xC6, 'c'}, {0xE6, 'c'}, {0xC7, 'c'},
    {0xE7, 'c'}, {0xC8, 'c'}, {0xE8, 'c'}, {0xC9, 'e'}, {0xE9, 'e'}, {0xCA, 'e'}, {0xEA, 'e'},
    {0xCB, 'e'}, {0xEB, 'e'}, {0xCC, 'e'}, {0xEC, 'e'}, {0xCD, 'i'}, {0xED, 'i'}, {0xCE, 'i'},
    {0xEE, 'i'}, {0xCF, 'd'}, {0xEF, 'd'}, {0xD0, 'd'}, {0xF0, 'd'}, {0xD1, 'n'}, {0xF1, 'n'},
    {0xD2, 'n'}, {0xF2, 'n'}, {0xD3, 'o'}, {0xF3, 'o'}, {0xD4, 'o'}, {0xF4, 'o'}, {0xD5, 'o'},
    {0xF5, 'o'}, {0xD6, 'o'}, {0xF6, 'o'}, {0xD8, 'r'}, {0xF8, 'r'}, {0xD9, 'u'}, {0xF9, 'u'},
    {0xDA, 'u'}, {0xFA, 'u'}, {0xDB, 'u'}, {0xFB, 'u'}, {0xDC, 'u'}, {0xFC, 'u'}, {0xDD, 'y'},
    {0xFD, 'y'}, {0xDE, 't'}, {0xFE, 't'},
};

constexpr std::array<uint8_t, 256> MakeFoldTable() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(b);
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<uint8_t>(b - 'A' + 'a');
  for (const auto& [letter, base] : kBaseLetters) table[letter] = static_cast<uint8_t>(base);
  return table;
}

constexpr std::array<uint8_t, 256> kFold = MakeFoldTable();

}  // namespace

uint8_t FoldByte(uint8_t byte) { return kFold[byte]; }

std::string FoldText(std::string_view bytes) {
  std::string folded(bytes);
  for (char& c : folded) c = static_cast<char>(kFold[static_cast<uint8_t>(c)]);
  return folded;
}

bool FoldedBeginsWith(std::string_view stored, std::string_view foldedKey) {
  const size_t end = stored.find('\0');
  if (end != std::string_view::npos) stored = stored.substr(0, end);
  if (stored.size() < foldedKey.size()) return false;
  for (size_t i = 0; i < foldedKey.size(); ++i)
    if (kFold[static_cast<uint8_t>(stored[i])] != static_cast<uint8_t>(foldedKey[i])) return false;
  return true;
}
