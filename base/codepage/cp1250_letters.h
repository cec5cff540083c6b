// The letters of Windows-1250 beyond ASCII, once for every rule that needs them:
// lower case (the dictionary builder) and the base letter (the lookup without
// diacritics). Each row is a capital, its small letter and the base letter both
// stand for; ß (0xDF) has no capital and stays as it is in both rules.
#pragma once

#include <array>
#include <cstdint>

struct TCp1250Letter {
  uint8_t Upper;
  uint8_t Lower;
  char Base;
};

inline constexpr TCp1250Letter kCp1250Letters[] = {
    {0x8A, 0x9A, 's'}, {0x8C, 0x9C, 's'}, {0x8D, 0x9D, 't'}, {0x8E, 0x9E, 'z'}, {0x8F, 0x9F, 'z'},
    {0xA3, 0xB3, 'l'}, {0xA5, 0xB9, 'a'}, {0xAA, 0xBA, 's'}, {0xAF, 0xBF, 'z'}, {0xBC, 0xBE, 'l'},
    {0xC0, 0xE0, 'r'}, {0xC1, 0xE1, 'a'}, {0xC2, 0xE2, 'a'}, {0xC3, 0xE3, 'a'}, {0xC4, 0xE4, 'a'},
    {0xC5, 0xE5, 'l'}, {0xC6, 0xE6, 'c'}, {0xC7, 0xE7, 'c'}, {0xC8, 0xE8, 'c'}, {0xC9, 0xE9, 'e'},
    {0xCA, 0xEA, 'e'}, {0xCB, 0xEB, 'e'}, {0xCC, 0xEC, 'e'}, {0xCD, 0xED, 'i'}, {0xCE, 0xEE, 'i'},
    {0xCF, 0xEF, 'd'}, {0xD0, 0xF0, 'd'}, {0xD1, 0xF1, 'n'}, {0xD2, 0xF2, 'n'}, {0xD3, 0xF3, 'o'},
    {0xD4, 0xF4, 'o'}, {0xD5, 0xF5, 'o'}, {0xD6, 0xF6, 'o'}, {0xD8, 0xF8, 'r'}, {0xD9, 0xF9, 'u'},
    {0xDA, 0xFA, 'u'}, {0xDB, 0xFB, 'u'}, {0xDC, 0xFC, 'u'}, {0xDD, 0xFD, 'y'}, {0xDE, 0xFE, 't'},
};

// A byte table: every byte to itself, ASCII capitals to small letters, and each
// capital and small letter above to what pick returns for its row.
template <typename TPick>
constexpr std::array<uint8_t, 256> Cp1250ByteTable(TPick pick) {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(b);
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<uint8_t>(b - 'A' + 'a');
  for (const TCp1250Letter& letter : kCp1250Letters) {
    table[letter.Upper] = pick(letter);
    table[letter.Lower] = pick(letter);
  }
  return table;
}

// Windows-1250 bytes in lower case.
inline constexpr std::array<uint8_t, 256> kCp1250Lower =
    Cp1250ByteTable([](const TCp1250Letter& l) { return l.Lower; });
// Windows-1250 bytes folded: lower case, letters with a diacritic as their base letter.
inline constexpr std::array<uint8_t, 256> kCp1250Fold =
    Cp1250ByteTable([](const TCp1250Letter& l) { return static_cast<uint8_t>(l.Base); });
