// The full-text search index: whole words, case and diacritics ignored, headword
// matches first, words never read as query syntax; and every query against a
// brute-force reading of every article.
#include "dictionary/search_index.h"
#include "base/codepage/codepage.h"
#include "dictionary/search_index_job.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

namespace {

struct TArticle {
  const char* Headword;
  const char* Text;
};

class SearchIndexTest : public ::testing::Test {
 protected:
  std::string path = "/tmp/vexa-search-" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".fts";
  void TearDown() override { std::remove(path.c_str()); }

  void Build(const std::vector<TArticle>& articles) {
    std::remove(path.c_str());
    TSearchIndexWriter w;
    std::string error;
    ASSERT_TRUE(w.Create(path, &error)) << error;
    for (size_t i = 0; i < articles.size(); ++i) {
      ASSERT_TRUE(w.Add(int32_t(i + 1), articles[i].Headword, articles[i].Text, &error)) << error;
    }
    ASSERT_TRUE(w.Finish(&error)) << error;
  }

  // As Build, through a job: every table written apart, then copied into the index.
  void BuildWithJob(const std::vector<TArticle>& articles) {
    std::remove(path.c_str());
    TSearchIndexJob job;
    std::string error;
    ASSERT_TRUE(job.Start(path, "windows-1250", &error)) << error;
    for (size_t i = 0; i < articles.size(); ++i)
      job.Add(int32_t(i + 1), FromUtf8(articles[i].Headword, "windows-1250"), articles[i].Text);
    ASSERT_TRUE(job.Finish(&error)) << error;
  }

  std::vector<int32_t> Find(const std::string& text, size_t limit = 100) {
    TSearchIndex index;
    std::string error;
    EXPECT_TRUE(index.Open(path, &error)) << error;
    std::vector<TSearchHit> hits;
    EXPECT_TRUE(index.Query(SearchWords(text), limit, &hits, &error)) << error;
    std::vector<int32_t> recNos;
    for (const TSearchHit& h : hits) recNos.push_back(h.RecNo);
    return recNos;
  }
};

const std::vector<TArticle> kArticles = {
    {"fişier", "file; document"},                   // 1
    {"fișier nou", "new file"},                     // 2
    {"dosar", "folder, file (for papers)"},         // 3
    {"Schmetterling", "butterfly; see: {Falter}"},  // 4
    {"pilă", "file (tool); battery"},               // 5
    {"e-mail", "electronic mail"},                  // 6
    {"profil", "profile"},                          // 7
};

TEST_F(SearchIndexTest, WholeWordsIgnoringCaseAndDiacritics) {
  Build(kArticles);
  struct TCase {
    const char* Query;
    std::vector<int32_t> Expected;  // in rank order where it matters, else sorted below
    bool Ordered;
  } cases[] = {
      {"fisier", {1, 2}, false},
      {"FIȘIER", {1, 2}, false},
      {"fişier nou", {2}, true},
      {"file", {1, 2, 3, 5}, false},  // not "profile": whole words only
      {"file tool", {5}, true},
      {"butterfly", {4}, true},
      {"mail", {6}, true},
      {"e-mail", {6}, true},
      {"nothing", {}, true},
      {"", {}, true},
      {"   ", {}, true},
  };
  for (const TCase& c : cases) {
    std::vector<int32_t> got = Find(c.Query);
    std::vector<int32_t> want = c.Expected;
    if (!c.Ordered) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want) << "query: " << c.Query;
  }
}

// The headword that is the word itself first, then longer headwords holding it, then
// the mentions, the shorter articles first.
TEST_F(SearchIndexTest, HeadwordMatchesComeBeforeMentions) {
  const std::string longer = "see house " + std::string(200, 'x');
  const std::string longest = std::string(600, 'x') + " house";
  Build({{"apartment house", "a building of flats"}, {"casa", longer.c_str()}, {"house", "casă"},
         {"acasă", longest.c_str()}, {"bun", "good house"}});
  EXPECT_EQ(Find("house"), std::vector<int32_t>({3, 1, 5, 2, 4}));
  EXPECT_EQ(SearchHeadClass("house"), 0);
  EXPECT_EQ(SearchHeadClass("apartment house"), 1);
  EXPECT_EQ(SearchHeadClass("house of the rising sun"), 2);
  EXPECT_EQ(SearchHeadClass("--"), 0);
}

// Headwords of one, two and more tokens holding several query words (a word given twice
// counts once) come before the mentions, whatever the order of the words.
TEST_F(SearchIndexTest, HeadwordsOfSeveralTokensHoldingSeveralWordsComeFirst) {
  Build({{"run", "to move fast"},       // 1
         {"run away", "to flee"},       // 2
         {"to run away", "to flee"},    // 3
         {"away", "not here; run"},     // 4
         {"go", "run away quickly"},    // 5
         {"aha", "ha ha"},              // 6
         {"ha", "a laugh"}});           // 7
  const struct {
    const char* Query;
    std::vector<int32_t> Expected;
  } cases[] = {
      {"run", {1, 2, 3, 4, 5}},
      {"run away", {2, 3, 4, 5}},
      {"away run", {2, 3, 4, 5}},
      {"to run away", {3, 2}},
      {"ha ha", {7, 6}},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.Query), c.Expected) << "query: " << c.Query;
}

// With a reader of the records (keep), as the table search has: headword matches first
// whether the hits are few or many, each once, and a record keep leaves out is made up
// for by the next.
TEST_F(SearchIndexTest, AReaderOfTheRecordsSetsHeadwordMatchesAndLeavesRecordsOut) {
  std::vector<TArticle> articles = {{"casa", "see house"}, {"house", "casă"}, {"acasă", "at home, house"}};
  for (int i = 0; i < 6; ++i) articles.push_back({"other", "a house"});
  Build(articles);
  TSearchIndex index;
  std::string error;
  ASSERT_TRUE(index.Open(path, &error)) << error;
  const TSearchTerms terms = SearchTermsOf({"house"});
  std::vector<int32_t> read;
  const TSearchIndex::TKeep keep = [&](TSearchHit* hit) {
    read.push_back(hit->RecNo);
    hit->InHeadword = HoldsTerms(terms, articles[size_t(hit->RecNo - 1)].Headword);
    return hit->RecNo != 3;
  };
  for (const size_t limit : {size_t(3), size_t(8), size_t(100)}) {
    std::vector<TSearchHit> hits;
    read.clear();
    ASSERT_TRUE(index.Query({"house"}, limit, &hits, &error, keep)) << error;
    ASSERT_EQ(hits.size(), std::min(limit, size_t(8))) << limit;
    EXPECT_EQ(hits[0].RecNo, 2) << limit;
    EXPECT_TRUE(hits[0].InHeadword);
    std::set<int32_t> once;
    for (const TSearchHit& h : hits) {
      EXPECT_TRUE(once.insert(h.RecNo).second) << h.RecNo;
      EXPECT_NE(h.RecNo, 3);
      EXPECT_EQ(h.InHeadword, h.RecNo == 2) << h.RecNo;
    }
    EXPECT_EQ(std::set<int32_t>(read.begin(), read.end()).size(), read.size()) << "a record read twice";
  }
}

TEST_F(SearchIndexTest, WordsAreNeverQuerySyntax) {
  Build({{"a", "cats AND dogs"}, {"b", "NOT here"}, {"c", "say \"hi\" now"}, {"d", "headword text"}});
  const char* hostile[] = {"NOT", "AND", "OR", "*", "headword:", "\"", "hi\" OR \"now", "NEAR(a b)",
                           "^a", "-", "(", ")", "{headword}", "a*"};
  for (const char* q : hostile) {
    TSearchIndex index;
    std::string error;
    ASSERT_TRUE(index.Open(path, &error)) << error;
    std::vector<TSearchHit> hits;
    EXPECT_TRUE(index.Query(SearchWords(q), 10, &hits, &error)) << q << ": " << error;
  }
  EXPECT_EQ(Find("NOT"), std::vector<int32_t>({2}));
  EXPECT_EQ(Find("and dogs"), std::vector<int32_t>({1}));
  EXPECT_EQ(Find("hi\""), std::vector<int32_t>({3}));
  EXPECT_EQ(Find("headword"), std::vector<int32_t>({4}));
}

TEST_F(SearchIndexTest, TheLimitHolds) {
  std::vector<TArticle> many(50, TArticle{"w", "same word"});
  Build(many);
  EXPECT_EQ(Find("word", 7).size(), 7u);
}

TEST_F(SearchIndexTest, MissingOrForeignFilesAreRefused) {
  TSearchIndex index;
  std::string error;
  EXPECT_FALSE(index.Open(path + ".absent", &error));
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("not a database at all, just some bytes of text", f);
  std::fclose(f);
  EXPECT_FALSE(index.Open(path, &error));
  EXPECT_FALSE(error.empty());
}

// An index of the form written before the index's form was recorded (one FTS5 table
// "search" of headword and text, user_version 0) or of a later form is refused, the
// older one as needing a rebuild; so is a database that is no index.
TEST_F(SearchIndexTest, AnIndexOfAnotherFormIsRefused) {
  const struct {
    const char* Sql;
    const char* Message;
  } cases[] = {
      {"CREATE VIRTUAL TABLE search USING fts5(headword, text, content='');"
       "INSERT INTO search(rowid, headword, text) VALUES(1, 'w', 'butterfly')",
       "is of an older form and needs a rebuild"},
      {"CREATE VIRTUAL TABLE words USING fts5(text, content='', detail=none);"
       "CREATE VIRTUAL TABLE heads USING fts5(headword, content='', detail=none);"
       "PRAGMA user_version=99",
       "is not a search index"},
      {"CREATE TABLE t(x); PRAGMA user_version=2", "is not a search index"},
  };
  for (const auto& c : cases) {
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, c.Sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    TSearchIndex index;
    std::string error;
    EXPECT_FALSE(index.Open(path, &error)) << c.Sql;
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  }
}

TEST_F(SearchIndexTest, TheWriterRefusesAnExistingFileAndLeavesNothingHalfDone) {
  Build(kArticles);
  std::string error;
  {
    TSearchIndexWriter w;
    EXPECT_FALSE(w.Create(path, &error));  // the old index stays, also once the writer goes
  }
  EXPECT_EQ(Find("butterfly"), std::vector<int32_t>({4}));
  const std::string other = path + ".other";
  {
    TSearchIndexWriter unfinished;
    ASSERT_TRUE(unfinished.Create(other, &error)) << error;
    ASSERT_TRUE(unfinished.Add(1, "x", "y", &error));
  }
  EXPECT_NE(access(other.c_str(), F_OK), 0);
}

// Brute force: every record found holds every word, and none that holds them is missed.
std::string FoldWord(std::string w) {
  static const std::pair<const char*, char> kFolds[] = {
      {"ş", 's'}, {"ș", 's'}, {"ţ", 't'}, {"ț", 't'}, {"ă", 'a'}, {"â", 'a'}, {"î", 'i'}};
  for (const auto& [from, to] : kFolds) {
    for (size_t at; (at = w.find(from)) != std::string::npos;) w.replace(at, std::strlen(from), 1, to);
  }
  for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
  return w;
}

std::set<std::string> WordsOf(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (std::isalnum(c) || c >= 0x80) {
      word += char(c);
    } else if (!word.empty()) {
      words.insert(FoldWord(word));
      word.clear();
    }
  }
  return words;
}

TEST_F(SearchIndexTest, AgreesWithReadingEveryArticle) {
  const std::vector<std::string> vocabulary = {"casă", "CASA", "masă", "fişier", "fișier", "file",
                                               "ţară", "tara", "mare", "Mare", "râu", "rau"};
  std::mt19937 random(7);
  std::vector<std::string> headwords, texts;
  // Headwords of one to three words, texts of every size class (a filler of other words).
  const size_t fillers[] = {0, 200, 700, 2500};
  for (int i = 0; i < 400; ++i) {
    std::string text;
    const int n = 1 + int(random() % 6);
    for (int k = 0; k < n; ++k) text += vocabulary[random() % vocabulary.size()] + (k % 2 ? ", " : " ");
    for (size_t f = fillers[random() % 4]; text.size() < f;) text += " lorem";
    std::string headword = vocabulary[random() % vocabulary.size()];
    for (int k = int(random() % 3); k > 0; --k) headword += " " + vocabulary[random() % vocabulary.size()];
    headwords.push_back(headword);
    texts.push_back(text);
  }
  std::vector<TArticle> articles;
  for (size_t i = 0; i < texts.size(); ++i) articles.push_back({headwords[i].c_str(), texts[i].c_str()});
  for (const bool withJob : {false, true}) {
    SCOPED_TRACE(withJob ? "written by a job" : "written by one writer");
    if (withJob) BuildWithJob(articles);
    else Build(articles);
    for (const std::string& a : vocabulary) {
      for (const std::string& b : {std::string(), std::string("mare"), std::string("fisier")}) {
        const std::string query = b.empty() ? a : a + " " + b;
        std::set<int32_t> expected;
        for (size_t i = 0; i < texts.size(); ++i) {
          std::set<std::string> words = WordsOf(headwords[i] + " " + texts[i]);
          bool all = true;
          for (const std::string& w : SearchWords(query)) all = all && words.count(FoldWord(w));
          if (all) expected.insert(int32_t(i + 1));
        }
        const std::vector<int32_t> got = Find(query, 1000);
        EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()), expected) << query;
        EXPECT_EQ(got.size(), expected.size()) << query << ": a record given twice";
      }
    }
  }
}

}  // namespace

namespace {

// The index holds tokens without their places: a word of several tokens is checked in
// the text, its tokens side by side and in order.
TEST(SearchTerms, AWordOfSeveralTokensHoldsOnlyWithItsTokensSideBySide) {
  const struct {
    const char* Query;
    const char* Text;
    bool Holds;
  } cases[] = {
      {"e-mail", "send an E-mail now", true},
      {"e-mail", "e mail", true},
      {"e-mail", "electronic mail", false},
      {"e-mail", "mail e", false},
      {"e-mail", "e, mail", true},  // only blanks and marks between: side by side
      {"e-mail", "e one mail", false},
      {"a-a-b", "a a a b", true},
      {"fisier nou", "Fișier foarte nou", true},
      {"fisier nou", "fișier", false},
      {"*", "anything", true},  // no token: no word to hold
  };
  for (const auto& c : cases)
    EXPECT_EQ(HoldsTerms(SearchTermsOf(SearchWords(c.Query)), c.Text), c.Holds)
        << c.Query << " in " << c.Text;
  EXPECT_TRUE(SearchTermsOf({"e-mail"}).HasPhrase());
  EXPECT_FALSE(SearchTermsOf({"e", "mail", "-"}).HasPhrase());
}

// What the index keeps of a record: its different tokens, folded, which tokenize back
// to themselves.
TEST(SearchTerms, IndexedTokensAreTheDifferentFoldedTokensAndTokenizeBackToThemselves) {
  const std::string tokens = IndexedTokens("Fișier", "un fişier NOU; e-mail, şi ţară: Ţară");
  EXPECT_EQ(tokens, "e fisier mail nou si tara un");
  EXPECT_EQ(IndexedTokens("", ""), "");
  std::vector<std::string> again;
  for (const auto& w : SearchTermsOf({tokens}).Words) again.insert(again.end(), w.begin(), w.end());
  EXPECT_EQ(again, std::vector<std::string>({"e", "fisier", "mail", "nou", "si", "tara", "un"}));
}

TEST(RankAndSnip, HeadwordFirstThenCloserWordsThenScore) {
  // Three mentions of "red" and "car": far apart, adjacent, a few words between.
  const std::vector<TSearchHit> hits = {
      {11, false, -3.0}, {12, false, -1.0}, {13, false, -2.0}, {14, true, -0.5}};
  const std::vector<std::string> texts = {
      "red is a colour, and one two three four five six seven eight nine ten eleven car",
      "a red car", "red and shiny car", "see red car"};
  std::vector<TSearchResult> results;
  std::string error;
  ASSERT_TRUE(RankAndSnip(hits, texts, {"red", "car"}, 10, "[", "]", &results, &error)) << error;
  std::vector<int32_t> order;
  for (const TSearchResult& r : results) order.push_back(r.RecNo);
  EXPECT_EQ(order, std::vector<int32_t>({14, 12, 13, 11}));
  EXPECT_EQ(results[1].Snippet, "a [red] [car]");
  ASSERT_TRUE(RankAndSnip(hits, texts, {"red", "car"}, 2, "", "", &results, &error)) << error;
  EXPECT_EQ(results.size(), 2u);
  // A word of several tokens is marked whole; a text without the words gives its start.
  ASSERT_TRUE(RankAndSnip({{1, false, 0}, {2, true, 0}}, {"dosar de fişiere", "un doi trei"},
                          {"de-fisiere"}, 10, "[", "]", &results, &error));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].Snippet, "un doi trei");  // the headword match first
  EXPECT_EQ(results[1].Snippet, "dosar [de fişiere]");
}

TEST(RankAndSnip, SnippetsCutLongArticlesAroundTheWordsIgnoringDiacritics) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "filler ";
  text += "un fișier nou ";
  for (int i = 0; i < 100; ++i) text += "more ";
  std::vector<TSearchResult> results;
  std::string error;
  ASSERT_TRUE(RankAndSnip({{5, false, -1}}, {text}, {"fisier"}, 10, "<", ">", &results, &error));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_NE(results[0].Snippet.find("<fișier>"), std::string::npos) << results[0].Snippet;
  EXPECT_LT(results[0].Snippet.size(), 200u);
  EXPECT_NE(results[0].Snippet.find("…"), std::string::npos);
}

}  // namespace

namespace {

// Records handed over in many batches (more text than one batch holds) are all
// indexed, headwords converted from their code page; a job that is not finished
// leaves no file.
TEST_F(SearchIndexTest, TheJobIndexesEveryRecordHandedOver) {
  std::remove(path.c_str());
  std::string error;
  {
    TSearchIndexJob job;
    ASSERT_TRUE(job.Start(path, "windows-1250", &error)) << error;
    const std::string filler(3000, 'x');
    for (int32_t i = 1; i <= 2000; ++i)
      job.Add(i, i == 1777 ? "\xBA" "ar" : "w" + std::to_string(i), filler + " n" + std::to_string(i));
    ASSERT_TRUE(job.Finish(&error)) << error;
  }
  EXPECT_EQ(Find("n1"), std::vector<int32_t>({1}));
  EXPECT_EQ(Find("n2000"), std::vector<int32_t>({2000}));
  EXPECT_EQ(Find("w1999"), std::vector<int32_t>({1999}));
  EXPECT_EQ(Find("șar"), std::vector<int32_t>({1777}));
  EXPECT_EQ(Find("xxx").size(), 0u);
  const std::string other = path + ".unfinished";
  {
    TSearchIndexJob job;
    ASSERT_TRUE(job.Start(other, "windows-1250", &error)) << error;
    for (int32_t i = 1; i <= 1000; ++i) job.Add(i, "w", std::string(3000, 'y'));
  }
  EXPECT_NE(access(other.c_str(), F_OK), 0);
  TSearchIndexJob refused;
  EXPECT_FALSE(refused.Start(path, "windows-1250", &error));  // the index is there already
  EXPECT_FALSE(refused.Finish(&error));
}

// Each table is written into a file of its own (the index's name, "-" and the table's
// number) and copied into the index at the end: a table's file lost on the way, or one
// there already, fails the job, and it leaves no file of its own behind.
TEST_F(SearchIndexTest, AJobWhoseTableFailsMakesNoIndex) {
  auto tableFile = [&](int t) { return path + "-" + std::to_string(t); };
  auto nothingLeft = [&] {
    bool none = access(path.c_str(), F_OK) != 0;
    for (int t = 0; t < kSearchIndexTables; ++t) none = none && access(tableFile(t).c_str(), F_OK) != 0;
    return none;
  };
  std::remove(path.c_str());
  std::string error;
  {
    TSearchIndexJob job;
    ASSERT_TRUE(job.Start(path, "windows-1250", &error)) << error;
    for (int32_t i = 1; i <= 300; ++i)
      job.Add(i, "w" + std::to_string(i), std::string(size_t(i) * 10, 'y') + " n" + std::to_string(i));
    ASSERT_EQ(std::remove(tableFile(4).c_str()), 0);
    EXPECT_FALSE(job.Finish(&error));
    EXPECT_NE(error.find("search index"), std::string::npos) << error;
  }
  EXPECT_TRUE(nothingLeft());
  {
    std::FILE* other = std::fopen(tableFile(3).c_str(), "w");
    ASSERT_NE(other, nullptr);
    std::fclose(other);
    TSearchIndexJob job;
    EXPECT_FALSE(job.Start(path, "windows-1250", &error));
    EXPECT_FALSE(job.Finish(&error));
  }
  EXPECT_EQ(access(tableFile(3).c_str(), F_OK), 0);  // not the job's: left alone
  std::remove(tableFile(3).c_str());
  EXPECT_TRUE(nothingLeft());
}

}  // namespace
