// The lookup without diacritics: exact first, then the folded side index
// (re-fold.dat/.dx written by the mkdict writer); ties, capitals, both forms
// of ş and ţ, keys longer than the field, tables without or with a damaged or
// stale folded index; and every FreeDict Romanian headword typed without its
// diacritics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/alp_table.h"
#include "dataset/fold.h"
#include "base/codepage/codepage.h"
#include "tests/dataset/dict_fixture.h"
#include "dictionary/fold_index.h"

namespace {

std::string Cp1250(const std::string& utf8) { return FromUtf8(utf8, "windows-1250"); }
std::string Utf8(const std::string& bytes) { return ToUtf8(bytes, "windows-1250"); }

// Rows in UTF-8, stored in Windows-1250 in ascending byte order (stable: repeats keep
// their order, as overflow records of one headword do).
fx::TRows Stored(const fx::TRows& utf8) {
  fx::TRows rows;
  for (const auto& [word, trans] : utf8) rows.emplace_back(Cp1250(word), trans);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return rows;
}

TResult WriteFolded(const std::string& dir, const fx::TRows& rows) {
  std::vector<std::string_view> headwords;
  for (const auto& row : rows) headwords.push_back(row.first);
  return WriteFoldedIndex(headwords, dir + "/re-fold.dat", dir + "/re-fold.dx", 0);
}

const fx::TRows kWords = {
    {"1 mai", "labour day"}, {"abac", "abacus"}, {"fisc", "treasury"}, {"fişier", "file"},
    {"fişă", "card"},        {"mâna", "hand 1"}, {"mâna", "hand 1b"},  {"măna", "hand 2"},
    {"sb", "plain s"},       {"şa", "saddle"},   {"şcoală", "school"}, {"ţară", "country"},
    {"Zürich", "city"},      {"zi", "day"},
};

class FoldedLocate : public ::testing::Test {
 protected:
  tb::TTempDir dir;
  fx::TRows rows = Stored(kWords);

  void Build(bool withFolded = true, const fx::TDictShape& shape = {}) {
    ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), dir.PathOf("re.dx"), rows, shape), 0);
    if (withFolded) {
      ASSERT_EQ(WriteFolded(dir.Path(), rows), 0);
    }
  }
  void Open(TALPTable& t) {
    t.SetTableName("re.dat");
    t.SetReadOnly(true);
    t.SetFoldedFallback(true);
    t.Open();
  }
  static std::string Word(TALPTable& t) { return Utf8(t.Fields(0)->AsString()); }
  static std::string Trans(TALPTable& t) { return t.Fields(1)->AsString(); }
};

struct TCase {
  const char* What;
  const char* Key;          // UTF-8
  const char* Translation;  // of the record found; null: not found, the record unchanged
};

const TCase kCases[] = {
    {"exact wins over folded", "s", "plain s"},
    {"exact prefix", "fis", "treasury"},
    {"folded when nothing begins exactly", "fisi", "file"},
    {"folded, whole word", "fisier", "file"},
    {"folded, last letter", "fisa", "card"},
    {"folded ties: first in table, first record", "mana", "hand 1"},
    {"folded with another diacritic typed", "mäna", "hand 1"},
    {"exact with the diacritic typed", "măna", "hand 2"},
    {"folded: a plain letter where the headword has ş", "sa", "saddle"},
    {"comma-below s is the cedilla byte: exact", "școală", "school"},
    {"cedilla typed: exact", "şcoală", "school"},
    {"without diacritics", "scoala", "school"},
    {"capitals fold", "SCOALA", "school"},
    {"capital with cedilla", "ŞCOA", "school"},
    {"capital with comma", "ȚARĂ", "country"},
    {"t without its comma", "tara", "country"},
    {"a capital in the table", "zur", "city"},
    {"digits", "1 m", "labour day"},
    {"nothing, either way", "x", nullptr},
    {"longer than any folded headword", "fisierul", nullptr},
    {"longer than the field", "fisierfisierfisierfisier", nullptr},
};

TEST_F(FoldedLocate, ExactFirstThenFolded) {
  Build();
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  for (const TCase& c : kCases) {
    ASSERT_TRUE(t.Locate("WORD", std::string("abac"), loPartialKey));
    const bool found = t.Locate("WORD", Cp1250(c.Key), loPartialKey);
    EXPECT_EQ(found, c.Translation != nullptr) << c.What;
    EXPECT_EQ(Trans(t), c.Translation ? c.Translation : "abacus") << c.What;
  }
}

TEST_F(FoldedLocate, WithoutTheFallbackExactOnly) {
  Build();
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  t.SetTableName("re.dat");
  t.SetReadOnly(true);
  t.Open();
  EXPECT_FALSE(t.Locate("WORD", Cp1250("fisi"), loPartialKey));
  // The folded step alone: "s" folded leads to "şa" (folded "sa" sorts before "sb").
  EXPECT_TRUE(t.LocateFolded(Cp1250("s")));
  EXPECT_EQ(Word(t), "şa");
  EXPECT_TRUE(t.LocateFolded(Cp1250("FIŞI")));
  EXPECT_EQ(Word(t), "fişier");
}

TEST_F(FoldedLocate, WithoutTheFoldedIndexExactOnlyAndNoError) {
  Build(false);
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  for (const TCase& c : kCases) {
    ASSERT_TRUE(t.Locate("WORD", std::string("abac"), loPartialKey));
    bool found = false;
    ASSERT_NO_THROW(found = t.Locate("WORD", Cp1250(c.Key), loPartialKey)) << c.What;
    const std::string key = Cp1250(c.Key);
    const bool exact = std::any_of(rows.begin(), rows.end(),
                                   [&](const auto& r) { return r.first.rfind(key, 0) == 0; });
    EXPECT_EQ(found, exact) << c.What;
    if (!found) {
      EXPECT_EQ(Word(t), "abac") << c.What;
    }
  }
  EXPECT_FALSE(t.LocateFolded(Cp1250("fisi")));
}

TEST_F(FoldedLocate, DamagedFoldedIndexFindsNothingAndRaisesNothing) {
  Build();
  std::ofstream(dir.PathOf("re-fold.dat"), std::ios::binary | std::ios::trunc)
      << std::string(3000, '\x7f');
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  ASSERT_TRUE(t.Locate("WORD", std::string("abac"), loPartialKey));
  EXPECT_NO_THROW(EXPECT_FALSE(t.Locate("WORD", Cp1250("fisi"), loPartialKey)));
  EXPECT_TRUE(t.Locate("WORD", Cp1250("fis"), loPartialKey));
  EXPECT_EQ(Word(t), "fisc");
}

TEST_F(FoldedLocate, FoldedIndexWithoutItsSideIndexStillServes) {
  Build();
  std::filesystem::remove(dir.PathOf("re-fold.dx"));
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  EXPECT_TRUE(t.Locate("WORD", Cp1250("fisi"), loPartialKey));
  EXPECT_EQ(Word(t), "fişier");
}

// A folded index of other tables: its headword is missing here, or leads to a record
// whose headword does not fold to begin with the text. The grid never moves there.
TEST_F(FoldedLocate, StaleFoldedIndexNeverMovesToAWrongWord) {
  rows = Stored({{"abac", "abacus"}, {"fişie", "r-and-more"}, {"zi", "day"}});
  fx::TDictShape narrow;
  narrow.WordSize = 5;  // "fişier" reaches into the translation column: "fişie" + "r"
  Build(false, narrow);
  ASSERT_EQ(WriteFolded(dir.Path(), Stored({{"fişier", ""}, {"mâna", ""}})), 0);
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  ASSERT_TRUE(t.Locate("WORD", std::string("zi"), loPartialKey));
  EXPECT_FALSE(t.Locate("WORD", Cp1250("fisier"), loPartialKey));
  EXPECT_EQ(Word(t), "zi");
  EXPECT_FALSE(t.Locate("WORD", Cp1250("mana"), loPartialKey));  // not in this table
  EXPECT_EQ(Word(t), "zi");
  EXPECT_TRUE(t.Locate("WORD", Cp1250("fisie"), loPartialKey));  // the index names
  EXPECT_EQ(Word(t), "fişie");                                   // "fişier": lands here, right
}

TEST_F(FoldedLocate, ReopenedTableLooksForTheFoldedIndexAgain) {
  Build(false);
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  EXPECT_FALSE(t.Locate("WORD", Cp1250("fisi"), loPartialKey));
  t.Close();
  ASSERT_EQ(WriteFolded(dir.Path(), rows), 0);
  t.Open();
  EXPECT_TRUE(t.Locate("WORD", Cp1250("fisi"), loPartialKey));
  EXPECT_EQ(Word(t), "fişier");
}

TEST(FoldedTableName, BesideTheTable) {
  EXPECT_EQ(FoldedTableName("re.dat"), "re-fold.dat");
  EXPECT_EQ(IndexFileName(FoldedTableName("er.dat")), "er-fold.dx");
  EXPECT_EQ(FoldedTableName("a.b.c"), "a-fold.b.c");
  EXPECT_EQ(FoldedTableName("dict"), "");  // its side index would be the table's own "dx"
}

// Every Romanian headword of the FreeDict tables, typed without its diacritics, is found:
// the record landed on folds to begin with the text, and folds to the text itself when no
// headword begins with it exactly.
TEST(FoldedLocateFreeDict, EveryRomanianHeadwordTypedWithoutDiacriticsIsFound) {
  const std::string freedict = "/usr/share/dictd/freedict-eng-rom.index";
  const std::string tool = std::string(VEXA_BIN_DIR) + "/vexa-table";
  if (!std::filesystem::exists(freedict)) GTEST_SKIP() << freedict << " not installed";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " not built";
  tb::TTempDir dir;
  const std::string command =
      "'" + tool + "' mkdict --en-ro '" + freedict + "' --out '" + dir.Path() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(std::filesystem::exists(dir.PathOf("re-fold.dx")));
  fx::TCurrentDir cwd(dir.Path());

  std::vector<std::string> headwords;
  {
    TALPTable all;
    all.SetTableName("re.dat");
    all.SetReadOnly(true);
    all.Open();
    for (all.First(); !all.Eof(); all.Next()) headwords.push_back(all.Fields(0)->AsString());
  }
  ASSERT_GT(headwords.size(), 900u);
  TALPTable t;
  t.SetTableName("re.dat");
  t.SetReadOnly(true);
  t.SetFoldedFallback(true);
  t.Open();
  int folded = 0;
  for (const std::string& headword : headwords) {
    const std::string typed = FoldText(headword);
    if (typed == headword) continue;
    ++folded;
    ASSERT_TRUE(t.Locate("ROMANA", typed, loPartialKey)) << Utf8(headword);
    const std::string landed = t.Fields(0)->AsString();
    const bool exact = landed.rfind(typed, 0) == 0;
    EXPECT_TRUE(exact || FoldText(landed) == typed) << Utf8(headword) << " -> " << Utf8(landed);
  }
  EXPECT_GT(folded, 100) << "headwords with diacritics";
}

}  // namespace
