// UTF-8 to Windows-1250 without question marks: what the code page lacks becomes
// its closest letters; IPA and other scripts are left out of a headword only.
#include "base/codepage/closest_letters.h"

#include <gtest/gtest.h>

#include <string>

#include "base/codepage/codepage.h"

namespace {

struct TCase {
  const char* Utf8;
  const char* Headword;  // UTF-8 of the Windows-1250 bytes stored
  const char* Text;
  int Replaced;  // characters written as closest letters or left out
};

const TCase kCases[] = {
    {"acquêt", "acquet", "acquet", 1},
    {"BÊCHE", "BECHE", "BECHE", 1},
    {"BÛCHE", "BUCHE", "BUCHE", 1},
    {"œuvre", "oeuvre", "oeuvre", 1},
    {"Œuvre", "OEuvre", "OEuvre", 1},
    {"cœur à l'ouïe", "coeur a l'ouie", "coeur a l'ouie", 3},
    {"Straße", "Straße", "Straße", 0},  // the code page has ß
    {"ẞ", "SS", "SS", 1},
    {"Ærø", "AEro", "AEro", 2},
    {"fiancée", "fiancée", "fiancée", 0},
    {"mână şcoală", "mână şcoală", "mână şcoală", 0},
    {"școală Țară", "şcoală Ţară", "şcoală Ţară", 0},  // comma below as the cedilla letters
    {"ñandú", "nandú", "nandú", 1},
    {"Dvořák", "Dvořák", "Dvořák", 0},
    {"Ålborg", "Alborg", "Alborg", 1},
    {"ǎ ǧ", "a g", "a g", 2},
    {"ﬁne", "fine", "fine", 1},
    {"e\xCC\x81t\xC3\xA9", "eté", "eté", 1},  // a combining acute is left out
    {"Fachmann /fˈaxman/", "Fachmann /faxman/", "Fachmann /f'axman/", 1},
    {"/ɐbˈɔːt/", "/bt/", "/ab'o:t/", 4},
    {"ʃ ə ʒ", "  ", "sh e zh", 3},
    {"дом", "", "dom", 3},
    {"жизнь", "", "zhizn", 5},
    {"λόγος", "", "logos", 5},
    {"漢字x", "x", "x", 2},
    {"a\xF0\x9F\x98\x80"
     "b",
     "ab", "ab", 1},
    {"a\xFF"
     "b",
     "ab", "ab", 1},           // a malformed byte is left out, never '?'
    {"ce?", "ce?", "ce?", 0},  // a question mark of the text stays
    {"‐‑−", "---", "---", 3},
    {"½ ²", "1/2 2", "1/2 2", 2},
};

TEST(ClosestLetters, TableOfCasesInWindows1250) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Utf8);
    for (TClosestFor use : {TClosestFor::Headword, TClosestFor::Text}) {
      std::string out;
      int replaced = -1;
      ASSERT_TRUE(Utf8ToCodePageClosest(c.Utf8, "windows-1250", use, out, &replaced));
      const char* want = use == TClosestFor::Headword ? c.Headword : c.Text;
      EXPECT_EQ(ToUtf8(out, "windows-1250"), want);
      EXPECT_EQ(replaced, c.Replaced);
      EXPECT_EQ(out.find('?') == std::string::npos,
                std::string(want).find('?') == std::string::npos);
    }
  }
}

TEST(ClosestLetters, OneCharacterRules) {
  EXPECT_EQ(ClosestLetters(U'ê', TClosestFor::Headword), "e");
  EXPECT_EQ(ClosestLetters(U'ß', TClosestFor::Headword), "ss");
  EXPECT_EQ(ClosestLetters(U'ə', TClosestFor::Headword), "");
  EXPECT_EQ(ClosestLetters(U'ə', TClosestFor::Text), "e");
  EXPECT_EQ(ClosestLetters(U'Щ', TClosestFor::Text), "Shch");
  EXPECT_EQ(ClosestLetters(U'x', TClosestFor::Headword), "x");
  EXPECT_EQ(ClosestLetters(0x0301, TClosestFor::Text), "");
}

TEST(ClosestLetters, AnotherCodePageKeepsWhatItHas) {
  std::string out;
  ASSERT_TRUE(Utf8ToCodePageClosest("дом ê", "CP1251", TClosestFor::Headword, out));
  EXPECT_EQ(ToUtf8(out, "CP1251"), "дом e");
  EXPECT_FALSE(Utf8ToCodePageClosest("x", "no-such-code-page", TClosestFor::Text, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
