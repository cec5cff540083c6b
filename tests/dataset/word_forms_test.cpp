// The word-form step and the suggestions of TWordFormLookup: over small tables with a
// spelling dictionary of the test's own (what the step does with stems and spellings),
// and over the FreeDict tables with the hunspell dictionaries of the platform (skipped
// when either is absent).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dataset/alp_table.h"
#include "dataset/word_form_lookup.h"
#include "base/codepage/codepage.h"
#include "platform/spell/hunspell_forms.h"
#include "tests/dataset/dict_fixture.h"
#include "dictionary/fold_index.h"
#include "freedict_tables.h"

namespace {

// Windows-1250 holds ş and ţ with cedilla but has no code for the comma-below letters. Text read
// back from the table through Utf8 therefore shows cedillas, which is why expected headwords below
// are spelled that way while the spelling dictionary's words use comma below.
std::string Cp1250(const std::string& utf8) { return FromUtf8(utf8, "windows-1250"); }
std::string Utf8(const std::string& bytes) { return ToUtf8(bytes, "windows-1250"); }

// A spelling dictionary that knows the words given, with their stems; the suggestions of
// a word are given too. It counts what it is asked.
class TListedForms : public TWordForms {
 public:
  std::map<std::string, std::vector<std::string>> StemsOf;
  std::map<std::string, std::vector<std::string>> SuggestionsOf;
  std::vector<std::string> Asked;
  // A word counts as known only when it is a key of StemsOf. One listed only in SuggestionsOf,
  // such as "fișierr" below, is a misspelling to this dictionary.
  bool Knows(const std::string& word) override {
    Asked.push_back(word);
    return StemsOf.count(word) > 0;
  }
  std::vector<std::string> Stems(const std::string& word) override {
    const auto it = StemsOf.find(word);
    return it == StemsOf.end() ? std::vector<std::string>{} : it->second;
  }
  std::vector<std::string> Suggestions(const std::string& word) override {
    const auto it = SuggestionsOf.find(word);
    return it == SuggestionsOf.end() ? std::vector<std::string>{} : it->second;
  }
};

// Headwords in UTF-8 with cedillas, listed in reading order; SetUp converts and sorts them. Verbs
// carry the "a " or "a (se) " that a stem lacks, and "Roma" is the one with a capital.
const fx::TRows kWords = {
    {"a (se) mişca", "move"}, {"a alerga", "run"},   {"a salva", "save"},
    {"a şterge", "delete"},    {"a se uita", "look"}, {"activ", "active"},
    {"casetă", "cassette"},    {"deschis", "open"},   {"fereastră", "window"},
    {"fişier", "file"},        {"fişierul meu", "my file"},
    {"frumos", "beautiful"},   {"mergi", "go on"},    {"Roma", "Rome"},
};

// SetUp writes the table and its folded index and enters their folder, but leaves the table closed
// until a test calls Table(). The members' order matters: they are destroyed from the last up, so
// the table and the current-directory object go before the temporary folder.
class WordForms : public ::testing::Test {
 protected:
  tb::TTempDir dir;
  TListedForms forms;

  void SetUp() override {
    fx::TRows rows;
    for (const auto& [word, trans] : kWords) rows.emplace_back(Cp1250(word), trans);
    // Sorted after the conversion, because the two encodings order letters differently: ş is 0xBA
    // and ă 0xE3 in windows-1250, while in UTF-8 ă (C4 83) comes before ş (C5 9F). "Roma" goes
    // first, as 'R' is below 'a'.
    std::sort(rows.begin(), rows.end());
    fx::TDictShape shape;
    shape.WordSize = 32;
    ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), dir.PathOf("re.dx"), rows, shape), 0);
    ASSERT_EQ(WriteFoldedIndex(dir.PathOf("re.dat"), dir.PathOf("re-fold.dat"),
                               dir.PathOf("re-fold.dx"), 0),
              0);
    // Table() names re.dat without a folder, so the test has to stand in the folder before the
    // first open.
    cwd = std::make_unique<fx::TCurrentDir>(dir.Path());
    // Verb stems here are present-tense forms, not infinitives, so a verb form and its infinitive
    // meet through a stem they share: "salvez" and "salva" both list "salvez", "ștergeți" and
    // "șterge" both list "șterg". "mergeam" has "merg", but "mergi" is not listed, so nothing ties
    // the two together.
    forms.StemsOf = {
        {"frumoasele", {"frumoasă", "frumos"}}, {"fișierele", {"fișier"}},
        {"fereastra", {"fereastra"}},
        {"salvez", {"salvez"}},  {"salva", {"salvă", "salvez"}},
        {"ștergeți", {"șterg"}}, {"șterge", {"șterg"}},
        {"mișcă", {"mișc"}},     {"mișca", {"mișc"}},
        {"alergând", {"alergând", "alerg"}}, {"alerga", {"alerga", "alerg"}},
        {"mergeam", {"merg"}},   {"caselor", {"casă"}},
        {"roma", {"roma"}},      {"activele", {"activ"}},
    };
  }
  std::string HeadwordOf(const std::string& typedUtf8) {
    // A new lookup for each word, so no case depends on what an earlier one left in the lookup. It
    // is given the address of the fixture's forms, which outlive it. An empty result means no
    // headword was found.
    TWordFormLookup lookup(Table(), TFormsLanguage::Romanian);
    lookup.SetForms(&forms);
    return Utf8(lookup.HeadwordOf(Cp1250(typedUtf8)));
  }
  // The table, open in its folder as the window opens it (side indexes beside it).
  TALPTable& Table() {
    // Opens on the first call only. Later calls return the table where it stands, which lets a
    // test place it on a record and then call HeadwordOf, itself a caller of Table().
    if (!table.Active()) {
      table.SetTableName("re.dat");
      table.SetReadOnly(true);
      table.Open();
    }
    return table;
  }
  // Closes the table while its files still exist. A test that never called Table() gets here with
  // the table still closed.
  void TearDown() override { table.Close(); }
  std::unique_ptr<fx::TCurrentDir> cwd;
  TALPTable table;
};

// "frumoasele" shows that stems are tried in turn: "frumoasă" is no headword, "frumos" is.
// "fisierele" is not a key of StemsOf, so it succeeds only if the spelling "fișierele" is tried
// too. "mergeam" must stay empty although its stem "merg" begins the headword "mergi": a partial
// match is not enough.
TEST_F(WordForms, StemsThatAreHeadwords) {
  const struct {
    const char* What;
    const char* Typed;
    const char* Headword;  // empty: none
  } cases[] = {
      {"the second stem is the headword", "frumoasele", "frumos"},
      {"a stem in comma-below form, the headword with cedilla", "fișierele", "fişier"},
      {"typed with cedilla, asked in comma-below form", "fişierele", "fişier"},
      {"typed without diacritics", "fisierele", "fişier"},
      {"a stem that is a headword once folded", "fereastra", "fereastră"},
      {"the headword written with a capital", "roma", "Roma"},
      {"verb: the stem leads to its infinitive headword", "salvez", "a salva"},
      {"verb with cedilla in the headword", "ştergeţi", "a şterge"},
      {"verb with \"a (se)\"", "mişcă", "a (se) mişca"},
      {"verb, stem equal to the infinitive", "alergând", "a alerga"},
      {"a stem whose headword is missing", "caselor", ""},
      {"a stem that only begins a headword", "mergeam", ""},
      {"adjective, plural with article", "activele", "activ"},
      {"a word the dictionary does not know", "xyz", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HeadwordOf(c.Typed), c.Headword) << c.What;
}

TEST_F(WordForms, TheTableDoesNotMoveWhileFormsAreTried) {
  TALPTable& t = Table();
  ASSERT_TRUE(t.Locate("WORD", Cp1250("deschis"), loPartialKey));
  const int recNo = t.RecNo();
  // One word that is found and one that is not, since the position has to survive both outcomes.
  EXPECT_EQ(HeadwordOf("salvez"), "a salva");
  EXPECT_EQ(HeadwordOf("caselor"), "");
  EXPECT_EQ(t.RecNo(), recNo);
  EXPECT_EQ(Utf8(t.Fields(0)->AsString()), "deschis");
  // The number and field above could come from a row already in the buffer. Stepping on shows that
  // the cursor stands there as well: "fereastră" follows "deschis" in the table.
  t.Next();
  EXPECT_EQ(Utf8(t.Fields(0)->AsString()), "fereastră");
}

// The same word that leads to "frumos" once SetForms was called gives an empty result here, not a
// failure. The empty word is accepted too.
TEST_F(WordForms, WithoutASpellingDictionaryNothingIsFound) {
  TWordFormLookup lookup(Table(), TFormsLanguage::Romanian);
  EXPECT_EQ(lookup.HeadwordOf(Cp1250("frumoasele")), "");
  EXPECT_EQ(lookup.HeadwordOf(""), "");
}

TEST_F(WordForms, ClosedTableFindsNothing) {
  // Uses the member directly, because Table() would open it. "frumos" is a headword of the file on
  // disk, so the empty suggestions come from the table being closed.
  TWordFormLookup lookup(table, TFormsLanguage::Romanian);
  lookup.SetForms(&forms);
  EXPECT_EQ(lookup.HeadwordOf(Cp1250("frumoasele")), "");
  EXPECT_TRUE(lookup.Suggest(Cp1250("frumos")).empty());
}

TEST_F(WordForms, SuggestionsAreHeadwordsFromTheDictionaryThenNearOnes) {
  // "fișier" is not a key of StemsOf either, yet it is kept, because it is itself a headword.
  // "fișierele" reaches the same headword through its stem and must not add it twice.
  forms.SuggestionsOf = {{"fișierr", {"fișier", "fișierele", "nimic"}}};
  TWordFormLookup lookup(Table(), TFormsLanguage::Romanian);
  lookup.SetForms(&forms);
  std::vector<std::string> got;
  for (const std::string& s : lookup.Suggest(Cp1250("fişierr"))) got.push_back(Utf8(s));
  // fișierele's stem is fişier, already there; "nimic" is no headword; "fişierul meu" is
  // too far; nothing else is near.
  EXPECT_EQ(got, (std::vector<std::string>{"fişier"}));
}

// With no dictionary set, these come from the headwords alone. Two swapped neighbours count as one
// edit, so "frumso" is 1 from "frumos". "fsiier" is also one swap from "fisier", but gets nothing
// because the slip is in its first letters. Whole lists are compared, so an extra headword fails
// as well as a missing one.
TEST_F(WordForms, NearHeadwordsWithinASmallEditDistance) {
  TWordFormLookup lookup(Table(), TFormsLanguage::Romanian);  // no dictionary
  const struct {
    const char* Typed;
    std::vector<std::string> Near;
  } cases[] = {
      {"fereastrx", {"fereastră"}},
      {"fsiier", {}},  // the first letters typed wrong: left to the spelling dictionary
      {"frumso", {"frumos"}},
      {"deshcis", {"deschis"}},
      {"casetx", {"casetă"}},
      {"mergu", {"mergi"}},
      {"zzzz", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const std::string& s : lookup.Suggest(Cp1250(c.Typed))) got.push_back(Utf8(s));
    EXPECT_EQ(got, c.Near) << c.Typed;
  }
}

TEST_F(WordForms, AtMostTheAskedNumberOfSuggestions) {
  // All five are headwords, and four of them are nowhere near "fereastrx". The count of 5 can thus
  // be reached only if the dictionary's suggestions are not held to the edit distance.
  forms.SuggestionsOf = {{"fereastrx", {"fereastră", "fișier", "frumos", "activ", "deschis"}}};
  TWordFormLookup lookup(Table(), TFormsLanguage::Romanian);
  lookup.SetForms(&forms);
  EXPECT_EQ(lookup.Suggest(Cp1250("fereastrx"), 3).size(), 3u);
  EXPECT_EQ(lookup.Suggest(Cp1250("fereastrx"), 5).size(), 5u);
  EXPECT_TRUE(lookup.Suggest(Cp1250("fereastrx"), 0).empty());
}

TEST(WordFormSpellings, RomanianLettersWithAndWithoutDiacritics) {
  const auto ro = TWordFormLookup::SpellingsToTry("tata", TFormsLanguage::Romanian);
  // t: t ț; a inside: a ă â; last a: a ă -> 2 * 3 * 2 * 2 = 24 spellings, the typed one first.
  EXPECT_EQ(ro.size(), 24u);
  EXPECT_EQ(ro.front(), "tata");
  EXPECT_NE(std::find(ro.begin(), ro.end(), "țăță"), ro.end());
  EXPECT_NE(std::find(ro.begin(), ro.end(), "tâta"), ro.end());
  EXPECT_EQ(std::find(ro.begin(), ro.end(), "tatâ"), ro.end()) << "â does not end a word";
  const auto in = TWordFormLookup::SpellingsToTry("inima", TFormsLanguage::Romanian);
  EXPECT_NE(std::find(in.begin(), in.end(), "înimă"), in.end());
  EXPECT_EQ(std::find(in.begin(), in.end(), "inîma"), in.end()) << "î stands first or last";
  EXPECT_EQ(TWordFormLookup::SpellingsToTry("tata", TFormsLanguage::English),
            std::vector<std::string>{"tata"});
  // Each a inside the word multiplies the spellings by 3, so the 38 inner letters alone would give
  // 3^38, over 10^18. The limit has to stop the building of the list, not just trim it afterwards.
  EXPECT_LE(TWordFormLookup::SpellingsToTry(std::string(40, 'a'), TFormsLanguage::Romanian).size(),
            kMostSpellings);
}

// A distance above the limit is reported as the limit plus one: "casa" and "xyz" are 4 apart, but
// with limit 2 the result is 3. A distance equal to the limit is exact, as for "" and "ab". A swap
// of neighbours costs 1, so "abcd" to "badc" costs 2.
TEST(WordFormEditDistance, Cases) {
  const struct {
    const char* A;
    const char* B;
    size_t Limit, Distance;
  } cases[] = {
      {"casa", "casa", 2, 0}, {"casa", "cas", 2, 1},   {"casa", "caas", 2, 1},
      {"casa", "cosa", 2, 1}, {"casa", "xyz", 2, 3},   {"abc", "abcdef", 2, 3},
      {"", "ab", 2, 2},       {"frumso", "frumos", 1, 1}, {"abcd", "badc", 2, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EditDistance(c.A, c.B, c.Limit), c.Distance) << c.A << " " << c.B;
}

// ---- Over FreeDict with the platform's hunspell dictionaries -------------------------------

class WordFormsFreeDict : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the tests can use
    // dir_ without checking it for null. The fixture only borrows the folder.
    dir_ = FreeDictTables();
    if (!dir_) GTEST_SKIP() << "needs the FreeDict dictionary (dict-freedict-eng-rom) and vexa-table";
    for (TFormsLanguage language : {TFormsLanguage::Romanian, TFormsLanguage::English})
      if (!HunspellAvailable(language))
        GTEST_SKIP() << "needs the hunspell dictionary " << HunspellDictionaryName(language)
                     << " in " << HunspellFolder() << " (hunspell-ro, hunspell-en-us)";
  }
  const tb::TTempDir* dir_ = nullptr;
};

TEST_F(WordFormsFreeDict, WordFormsLeadToTheirHeadwords) {
  const struct {
    const char* What;
    bool Romanian;
    const char* Typed;
    const char* Headword;  // empty: the list stays
  } cases[] = {
      {"noun, plural with article", true, "erorile", "eroare"},
      {"noun, plural with article", true, "imaginile", "imagine"},
      {"noun with comma-below ș", true, "fișierele", "fişier"},
      {"noun typed with cedilla ş", true, "fişierele", "fişier"},
      {"noun typed without diacritics", true, "fisierele", "fişier"},
      {"adjective, feminine", true, "deschisă", "deschis"},
      {"adjective, feminine without diacritics", true, "inteligenta", "inteligent"},
      {"adjective, plural", true, "activele", "activ"},
      {"verb, gerund", true, "alergând", "a alerga"},
      {"verb, gerund without diacritics", true, "alergand", "a alerga"},
      {"verb, present", true, "salvez", "a salva"},
      {"verb, imperative plural", true, "ștergeți", "a şterge"},
      {"verb, \"a (se)\" headword", true, "mișcă", "a (se) mişca"},
      {"a stem that is no headword", true, "caselor", ""},
      {"a stem that only begins a headword", true, "mergeam", ""},
      {"English plural", false, "files", "file"},
      {"English plural in -ies", false, "copies", "copy"},
      {"English past", false, "deleted", "delete"},
      {"English past", false, "clicked", "click"},
      {"English, no stem", false, "xqzt", ""},
  };
  // Declared before the lookups, which get only raw pointers to them, so they are destroyed after
  // the lookups.
  const std::unique_ptr<TWordForms> ro = OpenHunspellForms(TFormsLanguage::Romanian);
  const std::unique_ptr<TWordForms> en = OpenHunspellForms(TFormsLanguage::English);
  ASSERT_TRUE(ro && en);
  fx::TCurrentDir cwd(dir_->Path());
  TALPTable re, er;
  // The pairs hold pointers, so the loop opens re and er themselves. Both must be open before a
  // word is looked up, as a closed table finds nothing.
  for (auto [t, name] : {std::pair{&re, "re.dat"}, std::pair{&er, "er.dat"}}) {
    t->SetTableName(name);
    t->SetReadOnly(true);
    t->Open();
  }
  TWordFormLookup reLookup(re, TFormsLanguage::Romanian);
  reLookup.SetForms(ro.get());
  TWordFormLookup erLookup(er, TFormsLanguage::English);
  erLookup.SetForms(en.get());
  for (const auto& c : cases) {
    TWordFormLookup& lookup = c.Romanian ? reLookup : erLookup;
    EXPECT_EQ(Utf8(lookup.HeadwordOf(Cp1250(c.Typed))), c.Headword) << c.What << ": " << c.Typed;
  }
}

TEST_F(WordFormsFreeDict, ATypingSlipGetsHeadwordSuggestions) {
  const std::unique_ptr<TWordForms> ro = OpenHunspellForms(TFormsLanguage::Romanian);
  fx::TCurrentDir cwd(dir_->Path());
  TALPTable re;
  re.SetTableName("re.dat");
  re.SetReadOnly(true);
  re.Open();
  TWordFormLookup lookup(re, TFormsLanguage::Romanian);
  lookup.SetForms(ro.get());
  std::vector<std::string> got;
  for (const std::string& s : lookup.Suggest(Cp1250("fereastrs"))) got.push_back(Utf8(s));
  // Stops the test here when the list is empty, because front() on an empty vector is undefined.
  ASSERT_FALSE(got.empty());
  // Suggest is called without a count, so this checks its default. Only the first suggestion is
  // fixed; the others depend on the installed dictionary.
  EXPECT_LE(got.size(), 5u);
  EXPECT_EQ(got.front(), "fereastră");
}

}  // namespace
