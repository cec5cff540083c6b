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
#include "dataset/lookup_rule.h"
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

// The folded side index of dir/re.dat, written beside it.
TResult WriteFolded(const std::string& dir) {
  return WriteFoldedIndex(dir + "/re.dat", dir + "/re-fold.dat", dir + "/re-fold.dx", 0);
}

// The lookup rule without word forms: exact, then folded.
bool Find(TALPTable& t, const std::string& key) {
  return LocateByRule(t, key, kLookupStepsWithoutForms).has_value();
}

const fx::TRows kWords = {
    {"1 mai", "labour day"}, {"abac", "abacus"}, {"fisc", "treasury"}, {"fişier", "file"},
    {"fişă", "card"},        {"mâna", "hand 1"}, {"mâna", "hand 1b"},  {"măna", "hand 2"},
    {"sb", "plain s"},       {"şa", "saddle"},   {"şcoală", "school"}, {"ţară", "country"},
    {"Zürich", "city"},      {"zi", "day"},        {"e-mail", "mail"},   {"etw. stottern", "stutter"},
    {"TÜV-Plakette", "sticker"}, {"1,3-Diazin", "diazine"}, {"felhoz (témát)", "bring up"},
};

class FoldedLocate : public ::testing::Test {
 protected:
  tb::TTempDir dir;
  fx::TRows rows = Stored(kWords);

  void Build(bool withFolded = true, const fx::TDictShape& shape = {}) {
    ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), dir.PathOf("re.dx"), rows, shape), 0);
    if (withFolded) {
      ASSERT_EQ(WriteFolded(dir.Path()), 0);
    }
  }
  void Open(TALPTable& t) {
    t.SetTableName("re.dat");
    t.SetReadOnly(true);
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
    {"punctuation left out: a full stop", "etw stottern", "stutter"},
    {"punctuation left out: a hyphen", "email", "mail"},
    {"punctuation left out: hyphen and diacritic", "tuvplakette", "sticker"},
    {"punctuation left out: comma and hyphen", "13diazin", "diazine"},
    {"brackets and the space left out", "felhoz temat", "bring up"},
    {"what matches byte for byte comes first", "e-m", "mail"},
    {"punctuation alone finds nothing folded", "-", nullptr},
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
    const bool found = Find(t, Cp1250(c.Key));
    EXPECT_EQ(found, c.Translation != nullptr) << c.What;
    EXPECT_EQ(Trans(t), c.Translation ? c.Translation : "abacus") << c.What;
  }
}

TEST_F(FoldedLocate, LocateIsExactOnly) {
  Build();
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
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
    ASSERT_NO_THROW(found = Find(t, Cp1250(c.Key))) << c.What;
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
  EXPECT_NO_THROW(EXPECT_FALSE(Find(t, Cp1250("fisi"))));
  EXPECT_TRUE(Find(t, Cp1250("fis")));
  EXPECT_EQ(Word(t), "fisc");
}

TEST_F(FoldedLocate, FoldedIndexWithoutItsSideIndexStillServes) {
  Build();
  std::filesystem::remove(dir.PathOf("re-fold.dx"));
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  EXPECT_TRUE(Find(t, Cp1250("fisi")));
  EXPECT_EQ(Word(t), "fişier");
}

// A folded index of another table: the positions it names lead, here, to records whose
// headwords do not fold to begin with the text, or past the table. The grid never moves there.
TEST_F(FoldedLocate, StaleFoldedIndexNeverMovesToAWrongWord) {
  tb::TTempDir other;
  ASSERT_EQ(fx::WriteDict(other.PathOf("re.dat"), other.PathOf("re.dx"),
                          Stored({{"a", ""}, {"b", ""}, {"fişier", ""}, {"mâna", ""}}), {}),
            0);
  ASSERT_EQ(WriteFoldedIndex(other.PathOf("re.dat"), dir.PathOf("re-fold.dat"),
                             dir.PathOf("re-fold.dx"), 0),
            0);
  rows = Stored({{"abac", "abacus"}, {"fişie", "r-and-more"}, {"zi", "day"}});
  Build(false);
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  ASSERT_TRUE(t.Locate("WORD", std::string("zi"), loPartialKey));
  for (const char* key : {"fisier", "fisie", "mana", "b"}) {
    if (Find(t, Cp1250(key))) {
      EXPECT_EQ(FoldText(t.Fields(0)->AsString()).rfind(key, 0), 0u) << key;
    } else {
      EXPECT_EQ(Word(t), "zi") << key;
    }
  }
  EXPECT_FALSE(Find(t, Cp1250("mana")));  // the third record of the other table: past this one's
  EXPECT_EQ(Word(t), "zi");
}

TEST_F(FoldedLocate, ReopenedTableLooksForTheFoldedIndexAgain) {
  Build(false);
  fx::TCurrentDir cwd(dir.Path());
  TALPTable t;
  Open(t);
  EXPECT_FALSE(Find(t, Cp1250("fisi")));
  t.Close();
  ASSERT_EQ(WriteFolded(dir.Path()), 0);
  t.Open();
  EXPECT_TRUE(Find(t, Cp1250("fisi")));
  EXPECT_EQ(Word(t), "fişier");
}

TEST(FoldedTableName, BesideTheTable) {
  EXPECT_EQ(FoldedTableName("re.dat"), "re-fold.dat");
  EXPECT_EQ(IndexFileName(FoldedTableName("er.dat")), "er-fold.dx");
  EXPECT_EQ(FoldedTableName("a.b.c"), "a.b-fold.c");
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
  t.Open();
  int folded = 0;
  for (const std::string& headword : headwords) {
    const std::string typed = FoldText(headword);
    if (typed == headword) continue;
    ++folded;
    ASSERT_TRUE(Find(t, typed)) << Utf8(headword);
    const std::string landed = t.Fields(0)->AsString();
    const bool exact = landed.rfind(typed, 0) == 0;
    EXPECT_TRUE(exact || FoldText(landed) == typed) << Utf8(headword) << " -> " << Utf8(landed);
  }
  EXPECT_GT(folded, 100) << "headwords with diacritics";
}

}  // namespace
