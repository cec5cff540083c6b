// What each source format says of its name and languages, and the kind they give.
#include <gtest/gtest.h>

#include <string>

#include "dictd_source.h"
#include "dictionary/source_meta.h"
#include "engine/table_builder.h"

namespace {

// Prefixes the little-endian byte order mark FF FE and follows each byte with a zero, so "A"
// becomes 41 00. This is right for ASCII input only; a byte above 7F would not come out as its
// character.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  // The braces make a string of the two chars c and zero; with parentheses it would be c copies of
  // a zero byte.
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

void WriteText(const tb::TTempDir& dir, const std::string& name, const std::string& text) {
  dir.Write(name, tb::TByteVec(text.begin(), text.end()));
}

struct TMetaCase {
  const char* File;
  std::string Text;
  std::string Name, From, To;
};

TEST(SourceMeta, NameAndLanguagesFromEachFormat) {
  // Two cases share this text and differ in file name alone, so the languages of the second can
  // come only from "eng-rom". The doubled blank in bookname is expected back as one.
  const std::string ifo =
      "StarDict's dict ifo file\nversion=2.4.2\nwordcount=1\nidxfilesize=10\n"
      "bookname=Webster's  Unabridged\nsametypesequence=m\n";
  // English and Romanian come out as "en" and "ro" from a code or a word in either case; other
  // languages keep their own word in lower case, so "Russian" gives "russian" and "deu" stays
  // "deu". What a source does not say is expected empty.
  const TMetaCase cases[] = {
      {"webster.ifo", ifo, "Webster's Unabridged", "", ""},
      {"stardict-eng-rom.ifo", ifo, "Webster's Unabridged", "en", "ro"},
      {"d.dsl",
       "#NAME \"Dicționar explicativ\"\n#INDEX_LANGUAGE \"Romanian\"\n"
       "#CONTENTS_LANGUAGE \"Romanian\"\n\ncasă\n\tlocuință\n",
       "Dicționar explicativ", "ro", "ro"},
      {"u16.dsl",
       Utf16Le("#NAME\t\"Mueller\"\r\n#INDEX_LANGUAGE\t\"English\"\r\n#CONTENTS_LANGUAGE\t"
               "\"Russian\"\r\n\r\nhouse\r\n\tdom\r\n"),
       "Mueller", "en", "russian"},
      {"x.xdxf",
       "<?xml version=\"1.0\"?>\n<xdxf lang_from=\"ENG\" lang_to=\"RUM\" format=\"visual\">\n"
       "<full_name>Tom &amp; Jerry</full_name>\n<ar><k>cat</k>pisică</ar></xdxf>\n",
       "Tom & Jerry", "en", "ro"},
      {"n.xdxf",
       "<xdxf lang_from='ron' lang_to='eng' format='logical'><meta_info><full_title>Nou"
       "</full_title><title>N</title></meta_info><lexicon><ar><k>a</k>b</ar></lexicon></xdxf>",
       "Nou", "ro", "en"},
      {"deu-eng.tsv", "haus\thouse\n", "", "deu", "en"},
      {"freedict-eng-rom.tsv", "house\tcasă\n", "", "en", "ro"},
      {"plain.tsv", "house\tcasă\n", "", "", ""},
      {"a.dsl", "casa\n\thouse\n", "", "", ""},
  };
  for (const TMetaCase& c : cases) {
    // A new folder for each case, so no file of an earlier case lies beside the source.
    tb::TTempDir dir;
    WriteText(dir, c.File, c.Text);
    TSourceMeta meta;
    std::string error;
    ASSERT_TRUE(ReadSourceMeta(dir.PathOf(c.File), &meta, &error)) << c.File << ": " << error;
    EXPECT_EQ(meta.Name, c.Name) << c.File;
    EXPECT_EQ(meta.From, c.From) << c.File;
    EXPECT_EQ(meta.To, c.To) << c.File;
  }
}

// The name is the entry's text without its headword line, where there is one, and without the
// indent. An ordinary first entry such as "house" names nothing.
TEST(SourceMeta, DictdShortNameFromItsDatabaseEntry) {
  struct TCase {
    std::string IndexWord, Body, Name;
  } cases[] = {
      {"00-database-short", "00-database-short\n     FreeDict English-Romanian\n",
       "FreeDict English-Romanian"},
      {"00databaseshort", "English Words\n", "English Words"},
      {"house", "house\ncasă\n", ""},
  };
  for (const TCase& c : cases) {
    tb::TTempDir dir;
    WriteDictd(dir, {{c.IndexWord, c.Body}, {"zebra", "zebra\nzebră\n"}});
    TSourceMeta meta;
    std::string error;
    ASSERT_TRUE(ReadSourceMeta(dir.PathOf("d.index"), &meta, &error)) << error;
    EXPECT_EQ(meta.Name, c.Name) << c.IndexWord;
  }
}

TEST(SourceMeta, DictdEntryOutsideItsDictNamesNothing) {
  tb::TTempDir dir;
  // dictd writes numbers in base 64 with A = 0 and B = 1, so BAAA is 64 * 64 * 64 = 262144, while
  // d.dict holds 6 bytes.
  const std::string index = "00-database-short\tA\tBAAA\n";  // 65536 bytes from 0
  WriteText(dir, "d.index", index);
  WriteText(dir, "d.dict", "short\n");
  TSourceMeta meta;
  std::string error;
  // The bad entry costs only the name: reading the source still succeeds.
  ASSERT_TRUE(ReadSourceMeta(dir.PathOf("d.index"), &meta, &error)) << error;
  EXPECT_EQ(meta.Name, "");
}

TEST(SourceMeta, UnreadableSourceIsAnError) {
  tb::TTempDir dir;
  TSourceMeta meta;
  std::string error;
  EXPECT_FALSE(ReadSourceMeta(dir.PathOf("missing.ifo"), &meta, &error));
  EXPECT_NE(error.find("missing.ifo"), std::string::npos) << error;
}

TEST(SourceMeta, KindsFromLanguages) {
  struct TCase {
    const char *From, *To;
    std::optional<TDictKind> Kind;
  } cases[] = {
      {"ro", "en", TDictKind::RoEn}, {"English", "Romanian", TDictKind::EnRo},
      {"RON", "ron", TDictKind::Ro}, {"eng", "en", TDictKind::En},
      {"deu", "eng", std::nullopt},  {"", "", std::nullopt},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DictKindOfLanguages(c.From, c.To), c.Kind) << c.From << " " << c.To;
  // Each name must survive the way to its kind and back. The dereference needs DictKindOf to know
  // all four.
  for (const char* name : {"ro-en", "en-ro", "ro", "en"})
    EXPECT_STREQ(DictKindName(*DictKindOf(name)), name);
  EXPECT_FALSE(DictKindOf("de-en"));
}

TEST(SourceMeta, LongOrControlNamesAreCleaned) {
  tb::TTempDir dir;
  // The blank after \x01 also ends the escape: without it, "\x01c" would be the single byte 1C.
  WriteText(dir, "l.dsl", "#NAME \"a\tb\x01 c" + std::string(300, 'x') + "\"\n\nw\n\tt\n");
  TSourceMeta meta;
  std::string error;
  ASSERT_TRUE(ReadSourceMeta(dir.PathOf("l.dsl"), &meta, &error)) << error;
  // The tab becomes a blank, and the control byte with the blank after it leaves one blank. That
  // makes 5 + 300 = 305 characters, cut to 200.
  EXPECT_EQ(meta.Name.substr(0, 6), "a b cx");
  EXPECT_EQ(meta.Name.size(), 200u);
}

}  // namespace
