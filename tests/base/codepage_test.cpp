#include "base/codepage/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(CodePage, DecodesWindows1250RomanianLetters) {
  // ă â î ş ţ in windows-1250.
  EXPECT_EQ(ToUtf8("\xE3\xE2\xEE\xBA\xFE", "windows-1250"), "ăâîşţ");
}

TEST(CodePage, EncodesCommaBelowAsCedillaBytes) {
  EXPECT_EQ(FromUtf8("ș ț Ș Ț", "windows-1250"), "\xBA \xFE \xAA \xDE");
  EXPECT_EQ(FromUtf8("ş ţ Ş Ţ", "windows-1250"), "\xBA \xFE \xAA \xDE");
}

TEST(CodePage, RoundTripsEveryDefinedByte) {
  for (const char* cp : {"windows-1250", "windows-1251", "CP866"}) {
    for (int b = 1; b < 256; ++b) {
      std::string byte(1, static_cast<char>(b));
      std::string utf8 = ToUtf8(byte, cp);
      if (utf8 == "\xEF\xBF\xBD") continue;  // undefined in this code page
      EXPECT_EQ(FromUtf8(utf8, cp), byte) << cp << " byte " << b;
    }
  }
}

TEST(CodePage, UndefinedByteBecomesReplacementCharacter) {
  // 0x98 is undefined in windows-1251.
  EXPECT_EQ(ToUtf8("a\x98z", "windows-1251"), "a\xEF\xBF\xBDz");
}

TEST(CodePage, UnencodableAndMalformedInputBecomeQuestionMarks) {
  EXPECT_EQ(FromUtf8("a\xE4\xB8\xAD"
                     "b",
                     "windows-1250"),
            "a?b");  // a CJK letter
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b",
                     "windows-1250"),
            "a?b");
  EXPECT_EQ(FromUtf8("a\xE4\xB8", "windows-1250"), "a?");  // cut short at the end
}

TEST(CodePage, UnknownCodePageIsRefused) {
  std::string out = "x";
  EXPECT_FALSE(CodePageToUtf8("abc", "no-such-page", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(Utf8ToCodePage("abc", "", out));
  EXPECT_FALSE(IsKnownCodePage("no-such-page"));
  EXPECT_TRUE(IsKnownCodePage("windows-1251"));
}

TEST(CodePage, SystemAnsiSettingDefaultsToWindows1250) {
  EXPECT_EQ(SystemAnsiCodePage(), "windows-1250");
  EXPECT_EQ(Utf8ToAnsi("ț"), "\xFE");
  EXPECT_FALSE(SetSystemAnsiCodePage("no-such-page"));
  EXPECT_EQ(SystemAnsiCodePage(), "windows-1250");
  ASSERT_TRUE(SetSystemAnsiCodePage("windows-1251"));
  EXPECT_EQ(AnsiToUtf8("\xC0"), "А");  // Cyrillic A
  ASSERT_TRUE(SetSystemAnsiCodePage(kDefaultAnsiCodePage));
}

TEST(CodePage, LongTextConvertsWhole) {
  std::string bytes(10000, '\xE3');
  std::string utf8 = ToUtf8(bytes, "windows-1250");
  EXPECT_EQ(utf8.size(), 20000u);
  EXPECT_EQ(FromUtf8(utf8, "windows-1250"), bytes);
}

}  // namespace

namespace {

// Every byte, then the Romanian letters of windows-1250 and an undefined byte among text.
std::string SampleBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s + "a\xE3\xE2\xEE\xBA\xFE\x98z";
}

// Text in ASCII alone too, short and long, also in a code page (EBCDIC) that does
// not keep ASCII as it is.
TEST(CodePageTable, ReadsAsIconvDoesForSingleByteCodePages) {
  for (const char* cp :
       {"windows-1250", "windows-1251", "CP866", "ISO-8859-2", "CP437", "IBM037"}) {
    TCodePageTable table;
    ASSERT_TRUE(table.Load(cp)) << cp;
    for (const std::string& text :
         {SampleBytes(), std::string("ab"), std::string("plain text, longer than eight bytes")}) {
      std::string got = "kept ";
      table.AppendUtf8(text, got);
      EXPECT_EQ(got, "kept " + ToUtf8(text, cp)) << cp << ": " << text;
    }
  }
}

TEST(CodePageTable, RefusesUnknownAndMultiByteCodePages) {
  for (const char* cp : {"", "no-such-code-page", "UTF-8", "SHIFT_JIS", "UTF-16"}) {
    TCodePageTable table;
    EXPECT_FALSE(table.Load(cp)) << cp;
    EXPECT_FALSE(table.Loaded()) << cp;
  }
}

TEST(FirstInvalidUtf8, FindsTheFirstByteOfAMalformedSequence) {
  const struct {
    std::string text;
    size_t bad;
  } cases[] = {
      {"", std::string_view::npos},
      {"plain ascii", std::string_view::npos},
      {"\xC8\x99ir \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", std::string_view::npos},
      {"a\x80", 1},             // a continuation byte alone
      {"ab\xC3", 2},            // cut short at the end
      {"\xC3(", 0},             // a lead byte without its continuation
      {"\xC0\xAF", 0},          // overlong '/'
      {"x\xE0\x80\xAF", 1},     // overlong in three bytes
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},  // no such lead byte
      {"ok \xE2\x82", 3},       // three-byte sequence cut short
      {"\xE2\x82\xAC\xFF", 3},  // a byte UTF-8 never uses
  };
  for (const auto& c : cases) EXPECT_EQ(FirstInvalidUtf8(c.text), c.bad) << c.text;
}

}  // namespace

namespace {

// Each built-in code page under its names, and a name of the same page that only iconv
// knows: the built-in conversions must give what iconv gives, byte for byte.
struct TBuiltInCase {
  std::vector<std::string> names;
  std::string iconvOnly;
};

const std::vector<TBuiltInCase>& BuiltInCases() {
  static const std::vector<TBuiltInCase> cases = {
      {{"windows-1250", "WINDOWS-1250", "CP1250", "cp1250"}, "MS-EE"},
      {{"windows-1251", "CP1251"}, "MS-CYRL"},
      {{"CP866", "cp866", "IBM866"}, "CSIBM866"},
  };
  return cases;
}

TEST(BuiltInCodePage, ReadsEveryByteAsIconvDoes) {
  for (const TBuiltInCase& page : BuiltInCases()) {
    ASSERT_TRUE(IsKnownCodePage(page.iconvOnly)) << page.iconvOnly;
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (const std::string& name : page.names) {
      EXPECT_TRUE(IsKnownCodePage(name)) << name;
      for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(ToUtf8(byte, name), ToUtf8(byte, page.iconvOnly)) << name << " byte " << b;
      }
      EXPECT_EQ(ToUtf8(all, name), ToUtf8(all, page.iconvOnly)) << name;
    }
  }
}

// The characters a test writes: the whole Basic Multilingual Plane (every character the
// pages hold lies in it), the tag characters, and every 251st character beyond.
std::vector<char32_t> CharactersToWrite() {
  std::vector<char32_t> all;
  for (char32_t cp = 0; cp < 0x10000; ++cp)
    if (cp < 0xD800 || cp > 0xDFFF) all.push_back(cp);
  for (char32_t cp = 0xE0000; cp <= 0xE007F; ++cp) all.push_back(cp);
  for (char32_t cp = 0x10000; cp <= 0x10FFFF; cp += 251) all.push_back(cp);
  all.push_back(0x10FFFF);
  return all;
}

// Both ways: every byte's character back to its byte, and every other character to
// '?' (the comma-below letters to the cedilla letters' bytes, the tag characters to
// nothing), as through iconv.
TEST(BuiltInCodePage, WritesEveryCharacterAsIconvDoes) {
  const std::vector<char32_t> characters = CharactersToWrite();
  for (const TBuiltInCase& page : BuiltInCases()) {
    int differences = 0;
    std::string utf8;
    for (size_t i = 0; i < characters.size() && differences < 5; ++i) {
      utf8.clear();
      AppendUtf8(utf8, characters[i]);
      const std::string expected = FromUtf8(utf8, page.iconvOnly);
      // The page's first name on every character, each of its names on a share of them.
      for (const std::string* name : {&page.names[0], &page.names[i % page.names.size()]}) {
        const std::string got = FromUtf8(utf8, *name);
        if (got == expected) continue;
        ++differences;
        ADD_FAILURE() << *name << ": U+" << std::hex << static_cast<uint32_t>(characters[i])
                      << " gives \"" << got << "\", iconv \"" << expected << "\"";
      }
    }
  }
}

// Malformed UTF-8 becomes '?' in the same places, one for each sequence iconv skips.
TEST(BuiltInCodePage, WritesMalformedTextAsIconvDoes) {
  const std::string cases[] = {
      "a\x80z",          "ab\xC3",           "\xC3(",           "\xC0\xAF",
      "x\xE0\x80\xAF",   "\xED\xA0\x80",     "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
      "ok \xE2\x82",     "\xE2\x82\xAC\xFF", "\xC8\x99\xC8",    "\xC4\x83\x80\x80\xC4\x83",
      "\xF0\x9F\x98\x80", "\xEF\xBF\xBD",    "\xE4\xB8\xAD\xE4", std::string("\0\xC3\0", 3),
      "a\xF3\xA0\x80\x81z",  // a tag character
  };
  for (const TBuiltInCase& page : BuiltInCases())
    for (const std::string& text : cases)
      EXPECT_EQ(FromUtf8(text, page.names[0]), FromUtf8(text, page.iconvOnly))
          << page.names[0] << ": " << text;
}

}  // namespace
