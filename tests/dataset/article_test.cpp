// The article of a dictionary table's current record: the first memo or blob column
// after the first two, read through the memo file beside the table, opened at the first
// read; every way the memo file can fail returns "unreadable" and never raises.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dataset/alp_article.h"
#include "dataset/alp_table.h"
#include "dataset/packed_article.h"
#include "engine/memo.h"
#include "engine/pdx_writer.h"
#include "tests/dataset/dict_fixture.h"
#include "tests/dataset/packed_corpus.h"

namespace {

constexpr uint8_t kWord = 20, kTrans = 30, kLead = 20;   // the blob: 20 leading bytes + reference
constexpr size_t kReferenceAt = kWord + kTrans + kLead;  // in the record image

// "Acquêt" with Windows-1250's missing letters, IPA and a numbered sense per line: longer
// than the leading part, so it lies in the memo file.
const std::string kLongArticle =
    "acquêt /a.kɛ/ n.m.\n1. bien acquis pendant le mariage\n2. œuvre; see also \"conquêt\"";

struct TRow {
  std::string Word, Trans;
  std::optional<std::string> Article;  // none: a blank reference
};

struct TShape {
  uint8_t ArticleType = pxtBlob;  // the third column's type
  bool ArticleFirst = false;      // the memo column second, the translation third
  TArticlePacker* Packer = nullptr;  // packs the articles, its dictionary the first block
};

// Writes <dir>/re.dat, re.dx and re.MB; rows in ascending order of the word.
TResult WriteArticleDict(const tb::TTempDir& dir, const std::vector<TRow>& rows,
                         const TShape& shape = {}) {
  TPdxTableDef def;
  def.TableName = "re.dat";
  const TPdxField memo{"ARTICOL", shape.ArticleType, static_cast<uint8_t>(10 + kLead)};
  const TPdxField trans{"TRANS", pxtAlpha, kTrans};
  def.Fields = {{"WORD", pxtAlpha, kWord},
                shape.ArticleFirst ? memo : trans,
                shape.ArticleFirst ? trans : memo};
  def.BlockKiB = 1;
  TPdxTableWriter w;
  if (TResult r = w.Create(dir.PathOf("re.dat"), dir.PathOf("re.dx"), def)) return r;
  const size_t transAt = shape.ArticleFirst ? kWord + 10 + kLead : kWord;
  const size_t memoField = shape.ArticleFirst ? 1 : 2;
  if (shape.Packer && !shape.Packer->DictionaryBlock().empty())
    if (TResult r = w.PutBlock(tb::Bytes(shape.Packer->DictionaryBlock()), nullptr)) return r;
  for (const TRow& row : rows) {
    std::vector<uint8_t> rec(w.RecordSize(), 0);
    std::memcpy(rec.data(), row.Word.data(), row.Word.size());
    std::memcpy(rec.data() + transAt, row.Trans.data(), row.Trans.size());
    if (row.Article) {
      const std::string stored(shape.Packer ? shape.Packer->Pack(*row.Article) : *row.Article);
      if (TResult r = w.PutMemo(rec.data(), memoField, tb::Bytes(stored))) return r;
    }
    if (TResult r = w.Add(rec.data())) return r;
  }
  return w.Finish();
}

class Article : public ::testing::Test {
 protected:
  tb::TTempDir dir;
  TALPTable t;

  void Open() { fx::OpenReadOnly(t, dir.Path()); }
  // Moves to word and reads its article.
  TArticleRead ReadOf(const std::string& word, TArticle* article, std::string* detail = nullptr) {
    EXPECT_TRUE(t.Locate("WORD", TVariant(word), loPartialKey)) << word;
    return ReadArticle(t, article, detail);
  }
  // Overwrites bytes of re.dat at the first record's image offset at.
  void PatchFirstRecord(size_t at, const std::vector<uint8_t>& bytes) {
    tb::TByteVec file = tb::ReadFile(dir.PathOf("re.dat"));
    const size_t first = 2048 + 6;  // after the header, the first block's header
    ASSERT_LE(first + at + bytes.size(), file.size());
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(first + at));
    tb::WriteFile(dir.PathOf("re.dat"), file);
  }
};

const std::vector<TRow> kRows = {
    {"acquet", "acquisition", kLongArticle},
    {"blank", "nothing more", std::nullopt},
    {"short", "brief", "scurt\nîn 2 rânduri"},  // fits the leading part: in the record alone
};

struct TCase {
  const char* Name;
  const char* Word;
  TArticleRead Expected;
  std::string Text;
};

class ArticleCases : public Article, public ::testing::WithParamInterface<TCase> {};

TEST_P(ArticleCases, ReadsTheCurrentRecordsArticle) {
  ASSERT_EQ(WriteArticleDict(dir, kRows), tblOk);
  Open();
  TArticle article;
  EXPECT_EQ(ReadOf(GetParam().Word, &article), GetParam().Expected);
  EXPECT_EQ(article.Text, GetParam().Text);
  EXPECT_FALSE(article.InCodePage);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArticleCases,
                         ::testing::Values(TCase{"InTheMemoFile", "acquet", TArticleRead::Read,
                                                 kLongArticle},
                                           TCase{"BlankReference", "blank", TArticleRead::Read, ""},
                                           TCase{"InTheRecordAlone", "short", TArticleRead::Read,
                                                 "scurt\nîn 2 rânduri"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Article, TheMemoFileIsOpenedAtTheFirstReadWithTheTablesSharing) {
  ASSERT_EQ(WriteArticleDict(dir, kRows), tblOk);
  Open();
  EXPECT_FALSE(t.Handle()->Memo.Tried);  // opening the table leaves it alone
  EXPECT_EQ(ArticleFieldNo(t.Handle()), 3);
  TArticle article;
  ASSERT_EQ(ReadOf("acquet", &article), TArticleRead::Read);
  EXPECT_TRUE(t.Handle()->Memo.File.IsOpen());
  EXPECT_FALSE(t.Handle()->Memo.Writable);
  // Shared: a second reader of the table reads the same article meanwhile.
  TALPTable second;
  second.SetDatabaseName(dir.Path());
  second.SetTableName("re.dat");
  second.SetReadOnly(true);
  second.Open();
  TArticle again;
  ASSERT_EQ(ReadArticle(second, &again), TArticleRead::Read);
  EXPECT_EQ(again.Text, kLongArticle);
  // Closed and opened again: looked for anew.
  t.Close();
  Open();
  EXPECT_FALSE(t.Handle()->Memo.Tried);
}

TEST_F(Article, MissingMemoFileIsUnreadableNamingIt) {
  ASSERT_EQ(WriteArticleDict(dir, kRows), tblOk);
  std::filesystem::remove(dir.PathOf("re.MB"));
  Open();
  TArticle article;
  std::string detail;
  EXPECT_EQ(ReadOf("acquet", &article, &detail), TArticleRead::Unreadable);
  EXPECT_EQ(article.Text, "");
  EXPECT_NE(detail.find("re.MB"), std::string::npos) << detail;
  // The rest of the table reads on; an article kept in the record needs no memo file.
  EXPECT_EQ(t.Fields(1)->AsString(), "acquisition");
  EXPECT_EQ(ReadOf("short", &article), TArticleRead::Read);
  EXPECT_EQ(article.Text, "scurt\nîn 2 rânduri");
}

TEST_F(Article, DamagedMemoIsUnreadable) {
  struct TDamage {
    const char* Name;
    size_t At;  // in the first record's image
    std::vector<uint8_t> Bytes;
  };
  const std::vector<TDamage> damages = {
      {"length past the memo file", kReferenceAt + 4, {0xff, 0xff, 0xff, 0x7f}},
      {"block past the memo file", kReferenceAt, {0xff, 0x00, 0x00, 0x70}},
      {"block inside the header block", kReferenceAt, {0xff, 0x08, 0x00, 0x00}},
  };
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.Name);
    if (t.Active()) t.Close();
    ASSERT_EQ(WriteArticleDict(dir, kRows), tblOk);
    PatchFirstRecord(damage.At, damage.Bytes);
    Open();
    TArticle article;
    std::string detail;
    EXPECT_EQ(ReadOf("acquet", &article, &detail), TArticleRead::Unreadable);
    EXPECT_EQ(article.Text, "");
    EXPECT_FALSE(detail.empty());
    EXPECT_EQ(ReadOf("short", &article), TArticleRead::Read);  // the others read on
  }
}

TEST_F(Article, TruncatedMemoFileIsUnreadable) {
  ASSERT_EQ(WriteArticleDict(dir, kRows), tblOk);
  std::filesystem::resize_file(dir.PathOf("re.MB"), 4096 + 20);  // the blob's block cut short
  Open();
  TArticle article;
  EXPECT_EQ(ReadOf("acquet", &article), TArticleRead::Unreadable);
  EXPECT_EQ(article.Text, "");
}

TEST_F(Article, TwoColumnTableHasNoArticleColumn) {
  ASSERT_EQ(fx::WriteDict(dir.PathOf("re.dat"), dir.PathOf("re.dx"), fx::NumberedWords(5)), 0);
  Open();
  EXPECT_EQ(ArticleFieldNo(t.Handle()), 0);
  TArticle article;
  EXPECT_EQ(ReadArticle(t, &article), TArticleRead::NoColumn);
  EXPECT_FALSE(t.Handle()->Memo.Tried);  // nothing looked for
}

TEST_F(Article, AMemoColumnAmongTheFirstTwoIsNoArticle) {
  TShape shape;
  shape.ArticleFirst = true;
  ASSERT_EQ(WriteArticleDict(dir, kRows, shape), tblOk);
  Open();
  EXPECT_EQ(ArticleFieldNo(t.Handle()), 0);
}

TEST_F(Article, TextMemoColumnIsInTheTablesCodePage) {
  TShape shape;
  shape.ArticleType = pxtMemo;
  ASSERT_EQ(WriteArticleDict(dir, {{"casa", "house", std::string("cas\xE3 mare, cu etaj")}}, shape),
            tblOk);
  Open();
  TArticle article;
  ASSERT_EQ(ReadOf("casa", &article), TArticleRead::Read);
  EXPECT_EQ(article.Text, "cas\xE3 mare, cu etaj");
  EXPECT_TRUE(article.InCodePage);
}

TEST_F(Article, FormattedMemoAndGraphicColumnsAreNoArticle) {
  for (uint8_t type : {pxtFmtMemo, pxtGraphic, pxtOle}) {
    SCOPED_TRACE(int{type});
    if (t.Active()) t.Close();
    TShape shape;
    shape.ArticleType = type;
    ASSERT_EQ(WriteArticleDict(dir, {{"casa", "house", std::nullopt}}, shape), tblOk);
    Open();
    EXPECT_EQ(ArticleFieldNo(t.Handle()), 0);
  }
}

TEST_F(Article, NoCurrentRecordOnAClosedOrEmptyTable) {
  ASSERT_EQ(WriteArticleDict(dir, {}), tblOk);
  TArticle article;
  EXPECT_EQ(ReadArticle(t, &article), TArticleRead::NoRecord);  // closed
  Open();
  EXPECT_EQ(ReadArticle(t, &article), TArticleRead::NoRecord);  // empty
}

TEST_F(Article, FollowsTheCurrentRecord) {
  ASSERT_EQ(WriteArticleDict(dir, kRows), tblOk);
  Open();
  std::vector<std::string> seen;
  for (t.First(); !t.Eof(); t.Next()) {
    TArticle article;
    ASSERT_EQ(ReadArticle(t, &article), TArticleRead::Read);
    seen.push_back(article.Text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{kLongArticle, "", "scurt\nîn 2 rânduri"}));
}

// Packed articles (dataset/packed_article.h) read as their text; the dictionary is read
// from the memo file at the first packed article and kept while the table is open.
class PackedArticles : public Article {
 protected:
  void SetUp() override {
    packedcorpus::TrainedPacker(&packer, 1);
    ASSERT_FALSE(packer.DictionaryBlock().empty());
    const std::vector<std::string> texts = packedcorpus::Corpus(3, 3);
    rows = {{"alfa", "a", texts[0]},
            {"beta", "b", texts[1]},
            {"gama", "g", texts[2]},
            {"scurt", "s", "scurt"}};
    TShape shape;
    shape.Packer = &packer;
    ASSERT_EQ(WriteArticleDict(dir, rows, shape), tblOk);
  }
  // Overwrites the byte of re.MB at offset with its bits flipped.
  void FlipMemoByte(size_t offset) {
    tb::TByteVec file = tb::ReadFile(dir.PathOf("re.MB"));
    ASSERT_LT(offset, file.size());
    file[offset] ^= 0x5A;
    tb::WriteFile(dir.PathOf("re.MB"), file);
  }
  // Where the stored form of row's article begins in re.MB.
  size_t StoredAt(const TRow& row) {
    const std::string stored(packer.Pack(*row.Article));
    const tb::TByteVec file = tb::ReadFile(dir.PathOf("re.MB"));
    const std::string bytes(file.begin(), file.end());
    const size_t at = bytes.find(stored);
    EXPECT_NE(at, std::string::npos);
    return at;
  }
  TArticlePacker packer;
  std::vector<TRow> rows;
};

TEST_F(PackedArticles, ReadAsTheirText) {
  Open();
  for (const TRow& row : rows) {
    TArticle article;
    std::string detail;
    ASSERT_EQ(ReadOf(row.Word, &article, &detail), TArticleRead::Read) << detail;
    EXPECT_EQ(article.Text, *row.Article);
  }
}

// Kept with the memo's window: dropped with what was read before the table's watch
// began (at its second search), then kept while the table stays as it is.
TEST_F(PackedArticles, TheDictionaryIsKeptWhileTheTableIsOpen) {
  Open();
  std::vector<std::shared_ptr<const void>> kept;
  for (const char* word : {"alfa", "gama", "beta", "alfa"}) {
    TArticle article;
    ASSERT_EQ(ReadOf(word, &article), TArticleRead::Read);
    kept.push_back(t.Handle()->Memo.Window.Kept());
    ASSERT_NE(kept.back(), nullptr);
  }
  EXPECT_EQ(kept[1], kept[2]);
  EXPECT_EQ(kept[2], kept[3]);
}

// Beta's article unreadable, naming the memo file; the others read on.
TEST_F(PackedArticles, ADamagedDictionaryOrFrameMakesTheArticleUnreadable) {
  struct TDamage {
    const char* Name;
    size_t At;       // the byte of re.MB changed
    size_t ReadsOn;  // a row read as before
  };
  const std::vector<TDamage> damages = {
      {"the dictionary block's magic", kDictionaryBlockAt + 9, 3},  // kept as it is: read on
      {"a byte inside the frame", StoredAt(rows[1]) + 20, 2},
  };
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.Name);
    if (t.Active()) t.Close();
    TShape shape;
    shape.Packer = &packer;
    ASSERT_EQ(WriteArticleDict(dir, rows, shape), tblOk);
    FlipMemoByte(damage.At);
    Open();
    TArticle article;
    std::string detail;
    EXPECT_EQ(ReadOf("beta", &article, &detail), TArticleRead::Unreadable);
    EXPECT_EQ(article.Text, "");
    EXPECT_NE(detail.find("damaged article"), std::string::npos) << detail;
    EXPECT_NE(detail.find("re.MB"), std::string::npos) << detail;
    ASSERT_EQ(ReadOf(rows[damage.ReadsOn].Word, &article), TArticleRead::Read);
    EXPECT_EQ(article.Text, *rows[damage.ReadsOn].Article);
  }
}

}  // namespace
