// Headwords longer than their column: stored cut, the whole one before the article.
// The lookup (exact, folded, whole-key) compares whole headwords where a column is full,
// so its results equal a lookup over whole headwords (a brute-force oracle over tables
// with long shared prefixes, cut and as older builds wrote them), and every reader that
// shows the headword shows it whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dataset/alp_article.h"
#include "dataset/alp_table.h"
#include "dataset/fold.h"
#include "dataset/lookup_rule.h"
#include "dictionary/fold_index.h"
#include "engine/pdx_writer.h"
#include "tests/dataset/dict_fixture.h"

namespace {

constexpr uint8_t kTrans = 12;

std::string ArticleOf(const std::string& headword) { return "article of " + headword; }

// Writes <dir>/re.dat, re.dx, re.MB and the folded side index: a record per headword
// (in ascending byte order, repeats allowed), its column the first width bytes, the
// translation "t<row>", the article headed by the whole headword when it is cut.
TResult WriteCutDict(const tb::TTempDir& dir, const std::vector<std::string>& headwords,
                     uint8_t width) {
  TPdxTableDef def;
  def.TableName = "re.dat";
  def.Fields = {{"ROMANA", pxtAlpha, width}, {"ENGLEZA", pxtAlpha, kTrans}, {"ARTICOL", pxtBlob, 10}};
  def.BlockKiB = 1;
  def.MemoPath = dir.PathOf("re.MB");
  TPdxTableWriter w;
  if (TResult r = w.Create(dir.PathOf("re.dat"), dir.PathOf("re.dx"), def)) return r;
  for (size_t i = 0; i < headwords.size(); ++i) {
    const std::string& h = headwords[i];
    std::vector<uint8_t> rec(w.RecordSize(), 0);
    std::memcpy(rec.data(), h.data(), std::min<size_t>(h.size(), width));
    const std::string trans = "t" + std::to_string(i);
    std::memcpy(rec.data() + width, trans.data(), trans.size());
    std::string article;
    if (h.size() > width) AppendFullHeadword(h, &article);
    article += ArticleOf(h);
    if (TResult r = w.PutMemo(rec.data(), 2, tb::Bytes(article))) return r;
    if (TResult r = w.Add(rec.data())) return r;
  }
  if (TResult r = w.Finish()) return r;
  return WriteFoldedIndex(dir.PathOf("re.dat"), dir.PathOf("re-fold.dat"), dir.PathOf("re-fold.dx"),
                          0);
}

// The lookup over whole headwords, by brute force: the row the rule finds.
class TOracle {
 public:
  explicit TOracle(std::vector<std::string> rows) : rows_(std::move(rows)) {}
  std::optional<size_t> Exact(const std::string& key) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].starts_with(key)) return i;
    return std::nullopt;
  }
  std::optional<size_t> Whole(const std::string& key) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i] == key) return i;
    return std::nullopt;
  }
  // The first row of the headword whose folded form is the smallest beginning with the
  // folded key (ties: table order).
  std::optional<size_t> Folded(const std::string& key) const {
    const std::string foldedKey = FoldText(key);
    if (foldedKey.empty()) return std::nullopt;
    std::optional<size_t> best;
    std::string bestFolded;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (i > 0 && rows_[i] == rows_[i - 1]) continue;
      const std::string folded = FoldText(rows_[i]);
      if (folded.empty() || !folded.starts_with(foldedKey)) continue;
      if (!best || folded < bestFolded) best = i, bestFolded = folded;
    }
    return best;
  }
  std::optional<size_t> Rule(const std::string& key) const {
    const auto exact = Exact(key);
    return exact ? exact : Folded(key);
  }
  const std::string& Row(size_t i) const { return rows_[i]; }

 private:
  std::vector<std::string> rows_;
};

class CutHeadword : public ::testing::Test {
 protected:
  tb::TTempDir dir;
  TALPTable t;

  void Open() { fx::OpenReadOnly(t, dir.Path()); }
  // The row the table is on: its translation "t<row>".
  size_t Row() { return std::stoul(t.Fields(1)->AsString().substr(1)); }
};

// Headwords in Windows-1250 that share long prefixes, with letters the fold changes
// (â ş capitals are not stored: headwords are lower case), spaces and hyphens, repeats.
std::vector<std::string> SharedPrefixHeadwords(size_t count) {
  const std::vector<std::string> stems = {std::string(22, 'a'), std::string(23, 'a') + "\xE2",
                                          "ab" + std::string(22, 'b'), "abc-def ghi jkl mno pqr",
                                          "m\xE2n\xBA" + std::string(20, 'a')};
  const std::string letters = std::string("ab\xE2\xBA") + " -";
  std::mt19937 random(35);
  std::vector<std::string> rows;
  for (size_t i = 0; i < count; ++i) {
    std::string h = stems[random() % stems.size()];
    for (size_t n = random() % 9; n > 0; --n) h += letters[random() % letters.size()];
    if (h.back() == ' ') h.back() = 'a';
    rows.push_back(h);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Keys around the column's width: prefixes of every headword, folded ones, ones no
// headword begins with.
std::set<std::string> KeysOf(const std::vector<std::string>& rows) {
  std::set<std::string> keys;
  for (const std::string& h : rows) {
    for (size_t n : {size_t{1}, size_t{20}, size_t{23}, size_t{24}, size_t{25}, size_t{27},
                     h.size() - 1, h.size()})
      if (n > 0 && n <= h.size()) keys.insert(h.substr(0, n));
    keys.insert(h + "a");
    const std::string folded = FoldText(h);
    for (size_t n : {size_t{24}, size_t{25}, folded.size()})
      if (n <= folded.size()) keys.insert(folded.substr(0, n));
  }
  return keys;
}

// The same lookups over a table whose column cuts headwords and over one as wide as the
// longest (as older builds wrote it, without headers) agree with the oracle.
TEST_F(CutHeadword, LookupsEqualALookupOverWholeHeadwords) {
  const std::vector<std::string> rows = SharedPrefixHeadwords(700);
  const TOracle oracle(rows);
  size_t longest = 0;
  for (const std::string& h : rows) longest = std::max(longest, h.size());
  ASSERT_GT(longest, 26u);
  for (const uint8_t width : {uint8_t{24}, static_cast<uint8_t>(longest)}) {
    SCOPED_TRACE("column width " + std::to_string(width));
    t.Close();
    ASSERT_EQ(WriteCutDict(dir, rows, width), tblOk);
    Open();
    for (const std::string& key : KeysOf(rows)) {
      SCOPED_TRACE(key);
      const auto expected = oracle.Rule(key);
      ASSERT_EQ(LocateByRule(t, key, kLookupStepsWithoutForms).has_value(), expected.has_value());
      if (!expected) continue;
      EXPECT_EQ(Row(), *expected);
      EXPECT_EQ(t.Headword(), oracle.Row(*expected));
      const auto whole = oracle.Whole(key);
      ASSERT_EQ(t.Locate("ROMANA", TVariant(key), 0), whole.has_value());
      if (whole) {
        EXPECT_EQ(Row(), *whole);
      }
    }
  }
  // The folded side index of the cut table cuts folded forms too.
  TALPTable folded;
  t.Close();
  ASSERT_EQ(WriteCutDict(dir, rows, 24), tblOk);
  fx::OpenReadOnly(folded, dir.Path(), "re-fold.dat");
  EXPECT_EQ(folded.Handle()->Fields[0].FileWidth, 24);
  // Read without moving the table, a cut folded form is given whole.
  Open();
  size_t visited = 0;
  for (const std::string& h : rows) {
    const std::string key = FoldText(h).substr(0, 25);
    t.PeekFolded(key, 3, [&](std::string_view form, std::string_view headword) {
      ++visited;
      EXPECT_EQ(form, FoldText(headword)) << key;
      return true;
    });
  }
  EXPECT_GT(visited, rows.size());
}

struct TCutCase {
  const char* Key;
  bool WholeKey;         // Locate without loPartialKey
  const char* Found;     // the whole headword found; nullptr: none
};

// A column of 8 bytes: a headword exactly as wide, cut ones sharing its bytes, ties.
TEST_F(CutHeadword, CasesAtTheColumnsWidth) {
  const std::vector<std::string> rows = {"ab",          "abcdefgh",   "abcdefghij", "abcdefghij",
                                         "abcdefghijk", "abcdefghz",  "abcdefgi",   "\xE2" "bcdefghxy"};
  ASSERT_EQ(WriteCutDict(dir, rows, 8), tblOk);
  Open();
  const TCutCase cases[] = {
      {"abcdefgh", false, "abcdefgh"},       // exactly the width: the headword of that width
      {"abcdefgh", true, "abcdefgh"},        // and as a whole key, not the cut ones after it
      {"abcdefghi", false, "abcdefghij"},    // longer than the column: the first of a tie
      {"abcdefghij", true, "abcdefghij"},    // a cut headword as a whole key
      {"abcdefghi", true, nullptr},          // no headword is that key whole
      {"abcdefghijk", false, "abcdefghijk"}, // the whole bytes decide past the column
      {"abcdefghijkl", false, nullptr},
      {"abcdefgz", false, nullptr},          // no headword begins with it
      {"abcdefghx", false, "\xE2" "bcdefghxy"},  // folded: found past the column
      {"ABCDEFGHX", false, "\xE2" "bcdefghxy"},  // capitals: the fold finds it
  };
  for (const TCutCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + (c.WholeKey ? " (whole key)" : ""));
    const bool found = c.WholeKey ? t.Locate("ROMANA", TVariant(std::string(c.Key)), 0)
                                  : LocateByRule(t, c.Key, kLookupStepsWithoutForms).has_value();
    ASSERT_EQ(found, c.Found != nullptr);
    if (!found) continue;
    EXPECT_EQ(t.Headword(), c.Found);
    EXPECT_EQ(t.Fields(0)->DisplayText(), c.Found);  // the grid's cell
    TArticle article;
    ASSERT_EQ(ReadArticle(t, &article), TArticleRead::Read);
    EXPECT_EQ(article.Text, ArticleOf(c.Found));  // the header is no part of the article
    EXPECT_EQ(article.Headword, std::strlen(c.Found) > 8 ? c.Found : "");
  }
}

// The records read without moving the table (word forms, suggestions) give whole
// headwords and whole folded forms.
TEST_F(CutHeadword, PeekedRecordsGiveWholeHeadwords) {
  const std::vector<std::string> rows = {"abcdefgh", "abcdefghij", "abcdefghijk", "\xE2" "bcdefghxy"};
  ASSERT_EQ(WriteCutDict(dir, rows, 8), tblOk);
  Open();
  std::vector<std::string> seen;
  const auto keep = [&](std::string_view first, std::string_view) {
    seen.emplace_back(first);
    return true;
  };
  EXPECT_TRUE(t.PeekRecords("abcdefghi", 5, keep));
  EXPECT_EQ(seen, (std::vector<std::string>{"abcdefghij", "abcdefghijk", "\xE2" "bcdefghxy"}));
  seen.clear();
  std::vector<std::string> headwords;
  EXPECT_TRUE(t.PeekFolded("abcdefghx", 5, [&](std::string_view folded, std::string_view headword) {
    seen.emplace_back(folded);
    headwords.emplace_back(headword);
    return true;
  }));
  EXPECT_EQ(seen, std::vector<std::string>{"abcdefghxy"});
  EXPECT_EQ(headwords, std::vector<std::string>{"\xE2" "bcdefghxy"});
}

// A header that does not continue the column, or is damaged, is ignored: the column is
// the headword, and the article is read as it is stored.
TEST_F(CutHeadword, AHeaderOfAnotherHeadwordOrDamagedIsIgnored) {
  const struct {
    std::string Stored;
    const char* Headword;  // what SplitFullHeadword returns
  } headers[] = {
      {"<!--vexa-headword:003abc-->rest", "abc"},
      {"<!--vexa-headword:003abc->rest", ""},   // no end
      {"<!--vexa-headword:00xabc-->rest", ""},  // not digits
      {"<!--vexa-headword:000-->rest", ""},     // empty
      {"<!--vexa-headword:009abc-->", ""},      // past the end
      {std::string("<!--vexa-headword:003a\0c-->", 27), ""},  // a zero byte
      {"plain article", ""},
  };
  for (const auto& h : headers) {
    SCOPED_TRACE(h.Stored);
    std::string_view article;
    EXPECT_EQ(SplitFullHeadword(h.Stored, &article), h.Headword);
    EXPECT_EQ(article, *h.Headword ? std::string_view("rest") : std::string_view(h.Stored));
  }
  // A full column whose article is headed by another headword keeps its column.
  TPdxTableDef def;
  def.TableName = "re.dat";
  def.Fields = {{"ROMANA", pxtAlpha, 4}, {"ENGLEZA", pxtAlpha, kTrans}, {"ARTICOL", pxtBlob, 10}};
  def.MemoPath = dir.PathOf("re.MB");
  TPdxTableWriter w;
  ASSERT_EQ(w.Create(dir.PathOf("re.dat"), dir.PathOf("re.dx"), def), tblOk);
  std::vector<uint8_t> rec(w.RecordSize(), 0);
  std::memcpy(rec.data(), "abcd", 4);
  std::string article;
  AppendFullHeadword("xyzzy", &article);
  ASSERT_EQ(w.PutMemo(rec.data(), 2, tb::Bytes(article + "text")), tblOk);
  ASSERT_EQ(w.Add(rec.data()), tblOk);
  ASSERT_EQ(w.Finish(), tblOk);
  Open();
  EXPECT_EQ(t.Headword(), "abcd");
  EXPECT_FALSE(t.Locate("ROMANA", TVariant(std::string("xyzzy")), loPartialKey));
  EXPECT_FALSE(t.Locate("ROMANA", TVariant(std::string("abcde")), loPartialKey));
}

}  // namespace
