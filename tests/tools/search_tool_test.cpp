// vexa-table search: against a reading of every article of the FreeDict tables (by
// search_oracle.py over a dump), through the search index mkdict writes and without
// it; the usage and refusals; and the tables it searches by reading every article:
// without a search index, with a damaged one, without an article column.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "dictd_source.h"
#include "dictionary/search_index.h"
#include "freedict_tables.h"
#include "tools/tool_run.h"

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::TRun;

namespace {

// The dump of table as JSON in dir, the oracle's reading of the articles.
std::string DumpJson(const tb::TTempDir& dir, const std::string& table) {
  const TRun r = RunTool(dir, {"dump", table, "--format", "json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string path = dir.PathOf(fs::path(table).filename().string() + ".json");
  tb::WriteFile(path, tb::TByteVec(r.out.begin(), r.out.end()));
  return path;
}

// search_oracle.py over the FreeDict tables, each searched as it is or, withIndex
// false, a copy of it without its search index (every article read).
void CheckFreeDict(bool withIndex) {
  const tb::TTempDir* tables = FreeDictTables();
  if (!tables) GTEST_SKIP() << "needs " << kFreeDictEngRom << " (dict-freedict-eng-rom)";
  const std::string python = tooltest::PythonWith("json unicodedata zstandard");
  if (python.empty()) GTEST_SKIP() << "needs python3 with python3-zstandard";
  tb::TTempDir scratch;
  for (const std::string stem : {"er", "re"}) {
    std::string table = tables->PathOf(stem + ".dat");
    ASSERT_TRUE(fs::exists(tables->PathOf(stem + ".fts"))) << stem;
    const std::string dump = DumpJson(scratch, table);
    if (!withIndex) {
      for (const char* extension : {".dat", ".dx", ".MB"})
        fs::copy_file(tables->PathOf(stem + extension), scratch.PathOf(stem + extension));
      table = scratch.PathOf(stem + ".dat");
    }
    int exitCode = -1;
    const std::string out = tooltest::RunScript(
        scratch, python, "search_oracle.py", {tooltest::kTool, table, dump, "20"}, &exitCode);
    EXPECT_EQ(exitCode, 0) << table << ":\n" << out;
  }
}

TEST(SearchTool, TheIndexMkdictWritesAgreesWithReadingEveryArticle) { CheckFreeDict(true); }

TEST(SearchTool, ATableWithoutItsIndexAgreesWithReadingEveryArticle) { CheckFreeDict(false); }

// mkdict writes a search index for each direction; --no-search-index removes those of
// the build before, and search then reads every article.
TEST(SearchTool, MkdictWritesTheIndexesOrLeavesThemOut) {
  tb::TTempDir dir;
  WriteDictd(dir, {{"butterfly", "butterfly\n   fluture\n"}, {"file", "file\n   fişier\n"}});
  const std::string out = dir.PathOf("out");
  ASSERT_EQ(RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("d.index"), "--out", out}).exitCode, 0);
  for (const char* index : {"er.fts", "re.fts"}) EXPECT_TRUE(fs::exists(out + "/" + index));
  TRun r = RunTool(dir, {"search", out + "/re.dat", "FLUTURE"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"headword\": \"fluture\""), std::string::npos) << r.out;
  ASSERT_EQ(RunTool(dir, {"mkdict", "--en-ro", dir.PathOf("d.index"), "--out", out,
                          "--no-search-index"}).exitCode,
            0);
  for (const char* index : {"er.fts", "re.fts"}) EXPECT_FALSE(fs::exists(out + "/" + index));
  r = RunTool(dir, {"search", out + "/er.dat", "fisier"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"headword\": \"file\""), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("slow"), std::string::npos) << r.err;
}

TEST(SearchTool, BadUsageAndRefusedFiles) {
  tb::TTempDir dir;
  const struct {
    std::vector<std::string> Args;
    int Exit;
    const char* Message;
  } cases[] = {
      {{"search"}, 2, "TABLE missing"},
      {{"search", "t.dat"}, 2, "WORDS missing"},
      {{"search", "t.dat", "  "}, 2, "WORDS missing"},
      {{"search", "t.dat", "w", "--limit"}, 2, "--limit needs a value"},
      {{"search", "t.dat", "w", "--limit", "0"}, 2, "--limit needs a count"},
      {{"search", "t.dat", "w", "--limit", "5x"}, 2, "--limit needs a count"},
      {{"search", "t.dat", "w", "--encoding", "nope"}, 2, "unknown encoding"},
      {{"search", "t.dat", "w", "--near"}, 2, "unknown option --near"},
      {{"search", dir.PathOf("absent.dat"), "w"}, 3, "Cannot open file"},
  };
  for (const auto& c : cases) {
    const TRun r = RunTool(dir, c.Args);
    EXPECT_EQ(r.exitCode, c.Exit) << c.Args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.Message), std::string::npos) << r.err;
  }
  const TRun help = RunTool(dir, {"search", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: vexa-table search"), std::string::npos);
}

// A dictionary table of two columns (no article): what is searched is its second column.
tb::TByteVec TwoColumnTable() {
  tb::TPxBuilder b(0x0C, 1);
  b.Field("ENGLEZA", tb::pxAlpha, 24).Field("ROMANA", tb::pxAlpha, 40);
  const char* rows[][2] = {{"file", "fişier; pilă"}, {"folder", "dosar de fişiere"}, {"house", "casă"}};
  for (const auto& row : rows) {
    b.Record(tb::Join({tb::PdxAlpha(FromUtf8(row[0], kWindows1250), 24),
                       tb::PdxAlpha(FromUtf8(row[1], kWindows1250), 40)}));
  }
  return b.Build();
}

class SearchByReading : public ::testing::Test {
 protected:
  void SetUp() override { tb::WriteFile(dir.PathOf("two.dat"), TwoColumnTable()); }
  TRun Search(const std::vector<std::string>& words) {
    std::vector<std::string> args = {"search", dir.PathOf("two.dat")};
    args.insert(args.end(), words.begin(), words.end());
    return RunTool(dir, args);
  }
  tb::TTempDir dir;
};

TEST_F(SearchByReading, ATableWithoutIndexOrArticlesIsSearchedWithANote) {
  const TRun r = Search({"fisiere"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "{\"recno\": 2, \"headword\": \"folder\", \"snippet\": \"dosar de fişiere\"}\n");
  EXPECT_NE(r.err.find("no search index two.fts; every article was read, which is slow"),
            std::string::npos)
      << r.err;
  const TRun both = Search({"FIŞIER", "pila"});
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_NE(both.out.find("\"recno\": 1, \"headword\": \"file\""), std::string::npos) << both.out;
  const TRun none = Search({"casa", "fisier"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("not found"), std::string::npos);
  EXPECT_EQ(none.out, "");
  // Words are text, never query syntax.
  for (const char* hostile : {"NOT", "\"", "*", "casă OR", "NEAR(", "-", "headword:"})
    EXPECT_LE(Search({hostile}).exitCode, 1) << hostile;
}

TEST_F(SearchByReading, ADamagedOrForeignIndexIsPassedOverWithANote) {
  const std::string index = dir.PathOf("two.fts");
  tb::WriteFile(index, tb::TByteVec(300, 'x'));
  TRun r = Search({"casa"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"headword\": \"house\""), std::string::npos);
  EXPECT_NE(r.err.find("slow"), std::string::npos) << r.err;
  // An index of another build names records the table does not hold: they are left out.
  fs::remove(index);
  TSearchIndexWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Create(index, &error)) << error;
  ASSERT_TRUE(writer.Add(3, "house", "casă", &error)) << error;
  ASSERT_TRUE(writer.Add(99, "ghost", "casă", &error)) << error;
  ASSERT_TRUE(writer.Finish(&error)) << error;
  r = Search({"casa"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "{\"recno\": 3, \"headword\": \"house\", \"snippet\": \"casă\"}\n");
  EXPECT_EQ(r.err.find("slow"), std::string::npos) << r.err;
}

// An index written before the index's form was recorded (one FTS5 table of headword and
// text) is never read: the table is searched by reading every article, with a note
// that the index needs a rebuild.
TEST_F(SearchByReading, AnIndexOfAnOlderFormIsPassedOverAsNeedingARebuild) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.PathOf("two.fts").c_str(), &db), SQLITE_OK);
  const char* sql =
      "CREATE VIRTUAL TABLE search USING fts5(headword, text, content='');"
      "INSERT INTO search(rowid, headword, text) VALUES(3, 'ghost', 'fişier')";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  const TRun r = Search({"fisier"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"recno\": 1, \"headword\": \"file\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"recno\": 3"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("older form and needs a rebuild; every article was read, which is slow"),
            std::string::npos)
      << r.err;
}

// A word of several tokens finds them only side by side and in order, though the index
// holds no places.
TEST_F(SearchByReading, AWordOfSeveralTokensFindsThemSideBySide) {
  const struct {
    const char* Word;
    const char* Out;
  } cases[] = {
      {"de-fisiere", "{\"recno\": 2, \"headword\": \"folder\", \"snippet\": \"dosar de fişiere\"}\n"},
      {"fisiere-de", ""},
      {"dosar-fisiere", ""},
      {"fisier;pila", "{\"recno\": 1, \"headword\": \"file\", \"snippet\": \"fişier; pilă\"}\n"},
  };
  for (const auto& c : cases) {
    const TRun r = RunTool(dir, {"search", dir.PathOf("two.dat"), c.Word});
    EXPECT_EQ(r.exitCode, *c.Out ? 0 : 1) << c.Word << ": " << r.err;
    EXPECT_EQ(r.out, c.Out) << c.Word;
  }
}

}  // namespace
