// Folding of Windows-1250 bytes: every one of the 256 bytes checked against a table
// written as the letters themselves (every byte that is not a letter or digit left out),
// and the prefix test the lookup relies on.
#include "dataset/fold.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/codepage/codepage.h"

namespace {

// Letters with a diacritic in Windows-1250, both cases, by their base letter.
const std::map<char, std::string> kLettersByBase = {
    {'a', "ăâäáąĂÂÄÁĄ"}, {'c', "çćčÇĆČ"},   {'d', "ďđĎĐ"},     {'e', "éęëěÉĘËĚ"}, {'i', "íîÍÎ"},
    {'l', "łľĺŁĽĹ"},     {'n', "ńňŃŇ"},     {'o', "óôőöÓÔŐÖ"}, {'r', "ŕřŔŘ"},     {'s', "şșšśŞȘŠŚ"},
    {'t', "ţțťŢȚŤ"},     {'u', "ůúűüŮÚŰÜ"}, {'y', "ýÝ"},       {'z', "žźżŽŹŻ"},
};

// The letters and digits that fold to themselves.
const char* const kKeptAsTheyAre = "abcdefghijklmnopqrstuvwxyz0123456789ßµ";

std::map<uint8_t, char> ExpectedFolds() {
  std::map<uint8_t, char> expected;
  for (int b = 'A'; b <= 'Z'; ++b) expected[static_cast<uint8_t>(b)] = static_cast<char>(b + 32);
  for (char byte : FromUtf8(kKeptAsTheyAre, "windows-1250"))
    expected[static_cast<uint8_t>(byte)] = byte;
  for (const auto& [base, letters] : kLettersByBase)
    for (char byte : FromUtf8(letters, "windows-1250")) expected[static_cast<uint8_t>(byte)] = base;
  return expected;
}

TEST(Fold, EveryByteFoldsAsTheTableSays) {
  const std::map<uint8_t, char> expected = ExpectedFolds();
  // 80 letters with a diacritic, 26 capitals, 26 small letters, 10 digits, ß and µ; the
  // comma forms share the cedilla bytes.
  EXPECT_EQ(expected.size(), 26u + 80u + 26u + 10u + 2u);
  EXPECT_EQ(expected.count('?'), 0u) << "a letter of the table is missing from the code page";
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const auto it = expected.find(byte);
    const uint8_t want = it == expected.end() ? 0 : static_cast<uint8_t>(it->second);
    EXPECT_EQ(FoldByte(byte), want) << "byte 0x" << std::hex << b;
  }
}

TEST(Fold, SignsPunctuationAndSpacesAreLeftOut) {
  // The multiplication and division signs, the dot above, the euro sign, dashes, quotes.
  for (const char* sign : {"×", "÷", "˙", "€", "–", "—", "„", "”", "«", "§", "°", " ", "-", "'",
                           ".", ",", "(", ")", "[", "/", "!", "\xC2\xA0"}) {
    const std::string byte = FromUtf8(sign, "windows-1250");
    ASSERT_EQ(byte.size(), 1u) << sign;
    EXPECT_EQ(FoldText(byte), "") << sign;
  }
}

// What people type without the punctuation, and what the headwords fold to.
TEST(Fold, TextWithoutPunctuationAndSpaces) {
  struct Case {
    const char* text;  // UTF-8
    const char* folded;
  } cases[] = {
      {"Fişier ŞCOALĂ Țară Łódź", "fisierscoalataralodz"},
      {"etw. stottern", "etwstottern"},
      {"e-mail", "email"},
      {"TÜV-Plakette", "tuvplakette"},
      {"1,3-Diazin", "13diazin"},
      {"felhoz (témát)", "felhoztemat"},
      {"Straße", "straße"},
      {"...", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FoldText(FromUtf8(c.text, "windows-1250")), FromUtf8(c.folded, "windows-1250"))
        << c.text;
  EXPECT_EQ(FoldText(std::string("a\0b", 3)), "ab");
}

TEST(Fold, FoldedBeginsWith) {
  struct Case {
    const char* stored;  // UTF-8
    const char* key;     // folded
    bool begins;
  } cases[] = {
      {"fişier", "fis", true},  {"fişier", "fisier", true}, {"fişier", "fisiere", false},
      {"fişier", "fiş", false}, {"ŞCOALĂ", "scoala", true}, {"fişier", "", true},
      {"fiz", "fis", false},    {"", "a", false},         {"e-mail", "em", true},
      {"etw. stottern", "etws", true}, {"felhoz (témát)", "felhozt", true}, {"1,3", "13", true},
      {"e-mail", "e-", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FoldedBeginsWith(FromUtf8(c.stored, "windows-1250"), FromUtf8(c.key, "windows-1250")),
              c.begins)
        << c.stored << " / " << c.key;
  // The stored bytes end at their first zero byte (the field's padding).
  EXPECT_TRUE(FoldedBeginsWith(std::string("ab\0cd", 5), "ab"));
  EXPECT_FALSE(FoldedBeginsWith(std::string("ab\0cd", 5), std::string("ab\0c", 4)));
}

}  // namespace
