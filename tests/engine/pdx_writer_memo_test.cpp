// Tables with memo columns written by our Paradox writer: headword, short
// translation and an article in a blob column, as the dictionary articles need;
// read back by the engine and by pxlib.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/memo.h"
#include "engine/pdx_writer.h"
#include "engine/table_builder.h"

#ifdef VEXA_HAVE_PXLIB
#include "pxlib_blob.h"
#endif

namespace {

constexpr uint8_t kArticleLead = 20;

TPdxTableDef ArticleTable() {
  TPdxTableDef def;
  def.TableName = "re.dat";
  def.Fields = {{"ROMANA", pxtAlpha, 16},
                {"ENGLEZA", pxtAlpha, 24},
                {"ARTICOL", pxtBlob, kArticleLead + 10},
                {"NOTA", pxtMemo, 10 + 10}};
  def.BlockKiB = 1;
  return def;
}

struct TArticle {
  std::string Word, Short, Article, Note;
};

std::vector<TArticle> Articles() {
  std::vector<TArticle> a;
  for (int i = 0; i < 120; ++i) {
    const std::string n = std::to_string(1000 + i);
    std::string article = "art " + n;  // in the record
    if (i % 3 == 1) article = "art " + n + ": " + std::string(50 + i * 40, 'a');  // a block
    if (i % 3 == 2) article = "";                                                // blank
    a.push_back({"w" + n, "short " + n, article, i % 2 ? "note " + n + " long enough" : "n"});
  }
  a.push_back({"zz", "UTF-8", "\xC8\x99\xC8\x9B \xC3\xA2 " + std::string(9000, 'u'), ""});
  return a;
}

// Writes the articles with TPdxTableWriter, after a block no record refers to holding
// loose when it is given; returns the result of Finish.
TResult WriteArticles(const tb::TTempDir& dir, const std::vector<TArticle>& articles,
                      std::string* memoPath, const std::string& loose = "") {
  TPdxTableWriter w;
  EXPECT_EQ(w.Create(dir.PathOf("re.dat"), dir.PathOf("re.dx"), ArticleTable()), tblOk);
  uint32_t at = 0;
  if (!loose.empty()) {
    EXPECT_EQ(w.PutBlock(tb::Bytes(loose), &at), tblOk);
    EXPECT_EQ(at, 4096u);
  }
  for (const TArticle& a : articles) {
    std::vector<uint8_t> r(w.RecordSize(), 0);
    std::copy(a.Word.begin(), a.Word.end(), r.begin());
    std::copy(a.Short.begin(), a.Short.end(), r.begin() + 16);
    EXPECT_EQ(w.PutMemo(r.data(), 2, tb::Bytes(a.Article)), tblOk);
    EXPECT_EQ(w.PutMemo(r.data(), 3, tb::Bytes(a.Note)), tblOk);
    EXPECT_EQ(w.PutMemo(r.data(), 0, tb::Bytes(a.Note)), tblInvalidFieldDesc);
    EXPECT_EQ(w.Add(r.data()), tblOk);
  }
  *memoPath = w.MemoPath();
  return w.Finish();
}

// Every article and note of the table written in dir, read through the engine from the
// memo file at memoPath, equals what was written; a blank article reads as blank.
void ExpectReadBackByTheEngine(const tb::TTempDir& dir, const std::vector<TArticle>& articles,
                               const std::string& memoPath) {
  THandlePtr h;
  ASSERT_EQ(TblOpen(dir.PathOf("re.dat"), true, false, h), tblOk);
  std::string detail;
  ASSERT_EQ(TblOpenMemo(h.get(), dir.PathOf("re.dat"), false, &detail), tblOk) << detail;
  EXPECT_EQ(h->Memo.Path, memoPath);
  std::vector<uint8_t> image(h->DataSize), content;
  TblFirst(h.get());
  for (const TArticle& a : articles) {
    ASSERT_EQ(TblNext(h.get(), image.data(), nullptr), tblOk);
    uint8_t blank = 0;
    ASSERT_EQ(TblGetMemo(h.get(), 3, image.data(), &content, &blank, &detail), tblOk) << detail;
    EXPECT_EQ(std::string(content.begin(), content.end()), a.Article) << a.Word;
    EXPECT_EQ(blank != 0, a.Article.empty());
    ASSERT_EQ(TblGetMemo(h.get(), 4, image.data(), &content, &blank, &detail), tblOk) << detail;
    EXPECT_EQ(std::string(content.begin(), content.end()), a.Note) << a.Word;
  }
  TblClose(h);
}

TEST(PdxWriterMemo, ArticlesReadBackByTheEngine) {
  tb::TTempDir dir;
  const auto articles = Articles();
  std::string memoPath;
  ASSERT_EQ(WriteArticles(dir, articles, &memoPath), tblOk);
  EXPECT_EQ(memoPath, dir.PathOf("re.MB"));
  EXPECT_FALSE(std::filesystem::exists(memoPath + ".part"));
  ExpectReadBackByTheEngine(dir, articles, memoPath);
}

// Short memos share sub-allocated blocks of 4096 bytes, up to 64 a block;
// longer ones between them get blocks of their own.
std::vector<TArticle> ShortArticles() {
  std::vector<TArticle> a;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(1000 + i);
    std::string article = "art " + n + " " + std::string(12 + i % 20, 'b');  // 21 to 40 bytes
    if (i == 150) article = std::string(3760, 'c');  // the longest shared
    if (i == 151) article = std::string(3761, 'd');  // a block of its own
    a.push_back({"w" + n, "short " + n, article, ""});
  }
  return a;
}

TEST(PdxWriterMemo, ShortMemosShareSubAllocatedBlocks) {
  tb::TTempDir dir;
  const auto articles = ShortArticles();
  std::string memoPath;
  ASSERT_EQ(WriteArticles(dir, articles, &memoPath), tblOk);
  // Header, 150 memos in 3 blocks, 3760 bytes in a fourth, 3761 in a block of
  // their own, then the last 148 memos in 3 more blocks.
  EXPECT_EQ(std::filesystem::file_size(memoPath), 9u * 4096);
  ExpectReadBackByTheEngine(dir, articles, memoPath);
}

// A block the writer put first for its own use (no record refers to it) reads back at
// byte 4096; the records' memos read as before; a place that holds no such block, or
// a block longer than asked for, is refused.
TEST(PdxWriterMemo, ABlockNoRecordRefersToReadsBackAtItsPlace) {
  tb::TTempDir dir;
  const auto articles = ShortArticles();
  const std::string loose = "loose " + std::string(5000, 'l');
  std::string memoPath;
  ASSERT_EQ(WriteArticles(dir, articles, &memoPath, loose), tblOk);
  ExpectReadBackByTheEngine(dir, articles, memoPath);
  THandlePtr h;
  ASSERT_EQ(TblOpen(dir.PathOf("re.dat"), true, false, h), tblOk);
  std::string detail;
  ASSERT_EQ(TblOpenMemo(h.get(), dir.PathOf("re.dat"), false, &detail), tblOk) << detail;
  std::vector<uint8_t> content;
  ASSERT_EQ(TblGetMemoBlock(h.get(), 4096, 1 << 20, &content, &detail), tblOk) << detail;
  EXPECT_EQ(std::string(content.begin(), content.end()), loose);
  struct TCase {
    const char* Name;
    uint32_t At, Most;
  };
  for (const TCase& c : {TCase{"a sub-allocated block", 4096 * 3, 1 << 20},
                         TCase{"not a block's start", 4096 + 16, 1 << 20},
                         TCase{"the header block", 0, 1 << 20},
                         TCase{"past the file", 4096 * 1000, 1 << 20},
                         TCase{"longer than asked for", 4096, 100}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TblGetMemoBlock(h.get(), c.At, c.Most, &content, &detail), tblInvalidFile);
    EXPECT_TRUE(content.empty());
    EXPECT_NE(detail.find("re.MB"), std::string::npos) << detail;
  }
  TblClose(h);
}

// A memo too long for the block being filled goes into a new one, and the earlier block
// stays open for the shorter memos after it: 2000 and 1500 bytes share the first block.
std::vector<TArticle> ArticlesThatFillAnEarlierBlock() {
  return {{"w1", "s1", std::string(2000, 'a'), ""},
          {"w2", "s2", std::string(2500, 'b'), ""},
          {"w3", "s3", std::string(1500, 'c'), ""}};
}

TEST(PdxWriterMemo, AShorterMemoFillsAnEarlierBlock) {
  tb::TTempDir dir;
  const auto articles = ArticlesThatFillAnEarlierBlock();
  std::string memoPath;
  ASSERT_EQ(WriteArticles(dir, articles, &memoPath), tblOk);
  EXPECT_EQ(std::filesystem::file_size(memoPath), 3u * 4096);  // the header and two blocks
  ExpectReadBackByTheEngine(dir, articles, memoPath);
}

TEST(PdxWriterMemo, AbandonedTableLeavesNoMemoFile) {
  tb::TTempDir dir;
  {
    TPdxTableWriter w;
    ASSERT_EQ(w.Create(dir.PathOf("re.dat"), "", ArticleTable()), tblOk);
    std::vector<uint8_t> r(w.RecordSize(), 0);
    ASSERT_EQ(w.PutMemo(r.data(), 2, tb::Bytes(std::string(5000, 'x'))), tblOk);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  TPdxTableDef bad = ArticleTable();
  bad.Fields[2].Size = 9;  // shorter than a reference
  TPdxTableWriter w;
  EXPECT_EQ(w.Create(dir.PathOf("re.dat"), "", bad), tblInvalidFieldDesc);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

#ifdef VEXA_HAVE_PXLIB

void ExpectPxlibReads(const std::vector<TArticle>& articles, const std::string& loose = "") {
  tb::TTempDir dir;
  std::string memoPath;
  ASSERT_EQ(WriteArticles(dir, articles, &memoPath, loose), tblOk);
  pxdoc_t* px = PX_new();
  ASSERT_GE(PX_open_file(px, dir.PathOf("re.dat").c_str()), 0);
  {
    pxblob::TPxBlobFile mb(px, memoPath);
    ASSERT_TRUE(mb.Open());
    ASSERT_EQ(PX_get_num_records(px), static_cast<int>(articles.size()));
    pxfield_t* fields = PX_get_fields(px);
    ASSERT_EQ(PX_get_num_fields(px), 4);
    EXPECT_EQ(fields[2].px_ftype, pxfBLOb);
    EXPECT_EQ(fields[3].px_ftype, pxfMemoBLOb);
    std::vector<char> record(16 + 24 + 30 + 20 + 8);
    for (size_t i = 0; i < articles.size(); ++i) {
      ASSERT_TRUE(PX_get_record(px, static_cast<int>(i), record.data()));
      std::string article, note;
      const int gotArticle = pxblob::ReadMemo(px, fields[2], record.data() + 40, &article);
      const int gotNote = pxblob::ReadMemo(px, fields[3], record.data() + 70, &note);
      EXPECT_EQ(gotArticle, articles[i].Article.empty() ? 0 : 1) << i;
      EXPECT_EQ(article, articles[i].Article) << i;
      EXPECT_EQ(gotNote, articles[i].Note.empty() ? 0 : 1) << i;
      EXPECT_EQ(note, articles[i].Note) << i;
    }
  }
  PX_close(px);
  PX_delete(px);
}

TEST(PdxWriterMemo, ArticlesReadBackByPxlib) { ExpectPxlibReads(Articles()); }

TEST(PdxWriterMemo, SubAllocatedMemosReadBackByPxlib) { ExpectPxlibReads(ShortArticles()); }

TEST(PdxWriterMemo, PxlibReadsMemosFilledIntoAnEarlierBlock) {
  ExpectPxlibReads(ArticlesThatFillAnEarlierBlock());
}

TEST(PdxWriterMemo, PxlibReadsPastABlockNoRecordRefersTo) {
  ExpectPxlibReads(Articles(), std::string(9000, 'l'));
}

#endif  // VEXA_HAVE_PXLIB

}  // namespace
