// vexa-table locate on real Paradox tables and their primary indexes (copied
// to a temporary folder as x.dat / x.dx) agrees with a brute-force prefix
// search over the records, with and without the index.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/tbl.h"
#include "interop.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

// Exit stays -1 when the program could not be started or was ended by a signal, so it never equals
// an exit code a test expects.
struct TRun {
  int Exit = -1;
  std::string Out;
};

// Runs vexa-table with arguments (each single-quoted); stderr joins stdout when asked;
// redirect, when given, replaces the stderr redirection.
TRun RunTool(const std::vector<std::string>& args, bool withStderr = false,
             const std::string& redirect = "") {
  // The single quotes keep spaces and shell characters in a key as they are, and let an empty key
  // through as an argument. An argument must not hold a single quote itself.
  std::string cmd = std::string("'") + VEXA_BIN_DIR + "/vexa-table'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += !redirect.empty() ? redirect : withStderr ? " 2>&1" : " 2>/dev/null";
  TRun run;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return run;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.Out.append(buf, n);
  // pclose gives a wait status, not the exit code, hence the macros. The output is read to its end
  // first, so the program is not cut off while still writing.
  int status = pclose(p);
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

using tooltest::RecNoOf;

// Image is the record's raw bytes, which the prefix search is checked against; Headword is what
// the keys are made from.
struct TStored {
  int32_t RecNo;
  std::string Image;
  std::string Headword;  // the first column's text
};

// Every live record of the table in storage order.
std::vector<TStored> ReadAll(const std::string& path) {
  std::vector<TStored> records;
  THandlePtr h;
  // A table that cannot be opened looks like an empty one, so callers must assert that the result
  // is not empty.
  if (TblOpen(path, true, false, h) != 0 || h->Fields.empty()) return records;
  const TFieldDesc& first = h->Fields[0];
  // One buffer of the record's size is filled again by each TblNext; push_back copies it, so the
  // stored images stay apart.
  std::string image(h->DataSize, '\0');
  TRecordInfo info;
  TblFirst(h.get());
  while (TblNext(h.get(), reinterpret_cast<uint8_t*>(image.data()), &info) == 0) {
    // Text shorter than the column ends at the first zero byte. When the column is full there is
    // none, find gives npos and the whole width is kept.
    std::string column = image.substr(first.Offset, first.FileWidth);
    records.push_back({info.RecNo, image, column.substr(0, column.find('\0'))});
  }
  TblClose(h);
  return records;
}

// The record number the prefix search must find: the first record whose
// leading bytes are not below the key, when they equal it; else -1.
int BruteForce(const std::vector<TStored>& records, const std::string& key) {
  // Relies on the records being sorted by their leading bytes: the first one not below the key
  // decides. With records "201" and "305", key "3" skips the first and matches the second, while
  // key "25" stops at "305" and gives -1. The empty key matches the first record.
  for (const TStored& r : records) {
    if (key.size() > r.Image.size()) return -1;
    int c = key.compare(0, key.size(), r.Image, 0, key.size());
    // Bytes compare unsigned: std::string::compare uses char_traits<char>, whose
    // compare is memcmp-like (unsigned) in libstdc++.
    if (c > 0) continue;
    return c == 0 ? r.RecNo : -1;
  }
  return -1;
}

class LocateTool : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_INTEROP("paradox/" + GetParam() + ".DB");
    const std::string base = InteropPath("paradox/" + GetParam());
    char tmpl[] = "/tmp/vexa-locate-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    fs::copy_file(base + ".DB", dir / "x.dat");
    fs::copy_file(base + ".PX", dir / "x.dx");
    // copy_file also copies the permissions, so a read-only original would give a read-only copy;
    // these calls set both files to read and write for the owner.
    fs::permissions(dir / "x.dat", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(dir / "x.dx", fs::perms::owner_read | fs::perms::owner_write);
    records = ReadAll((dir / "x.dat").string());
    ASSERT_FALSE(records.empty());
  }
  void TearDown() override {
    // TearDown also runs when SetUp skipped or failed early, and dir is then still empty.
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Prefixes of headwords, texts just above them, and keys outside the table.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys = {"", "0", "1", "5", "9", "99999", "zz"};
    // Takes about every n-th record to limit the number of program runs: 600 records give step 10
    // and 60 words, and fewer than 120 give step 1, so all are used.
    size_t step = std::max<size_t>(1, records.size() / 60);
    for (size_t i = 0; i < records.size(); i += step) {
      const std::string& word = records[i].Headword;
      // "205" gives the keys "2", "20" and "205"; the step after it adds "206", which may fall
      // between two records or match another one.
      for (size_t n = 1; n <= word.size(); ++n) keys.push_back(word.substr(0, n));
      std::string above = word;
      if (!above.empty() && above.back() < '~') above.back() = static_cast<char>(above.back() + 1);
      keys.push_back(above);
    }
    return keys;
  }

  fs::path dir;
  std::vector<TStored> records;
};

TEST_P(LocateTool, AgreesWithBruteForceWithAndWithoutIndex) {
  const std::string table = (dir / "x.dat").string();
  int checked = 0;
  for (const std::string& key : Keys()) {
    int expected = BruteForce(records, key);
    for (bool noIndex : {false, true}) {
      std::vector<std::string> args = {"locate", table, key};
      if (noIndex) args.push_back("--no-index");
      TRun run = RunTool(args);
      SCOPED_TRACE("key '" + key + (noIndex ? "' without index" : "' with index"));
      if (expected < 0) {
        // A miss is exit 1 with nothing on stdout; its message goes to stderr, which this call
        // throws away.
        EXPECT_EQ(run.Exit, 1);
        EXPECT_TRUE(run.Out.empty());
      } else {
        EXPECT_EQ(run.Exit, 0);
        EXPECT_EQ(RecNoOf(run.Out), expected) << run.Out;
      }
      ++checked;
    }
  }
  // Each key counts twice, with and without the index. The limit keeps the test from passing on a
  // handful of keys.
  EXPECT_GT(checked, 100);
}

TEST_P(LocateTool, ContextPrintsTheFollowingRecords) {
  const std::string table = (dir / "x.dat").string();
  std::string key = records[3].Headword;
  TRun run = RunTool({"locate", table, key, "--context", "2"});
  ASSERT_EQ(run.Exit, 0);
  std::vector<int> recnos;
  // The searched text is 9 characters long, so at + 9 is where the number starts, and stoi stops
  // at the first character after it. Moving at on by one lets the next search find the next
  // record.
  for (size_t at = 0; (at = run.Out.find("\"recno\": ", at)) != std::string::npos; ++at)
    recnos.push_back(std::stoi(run.Out.substr(at + 9)));
  int first = BruteForce(records, key);
  // The match itself and the two records after it.
  ASSERT_EQ(recnos.size(), 3u);
  EXPECT_EQ(recnos[0], first);
  // The match need not be records[3]: an earlier record may start with the same text. Its place is
  // therefore looked up by number before the following two are compared.
  size_t i = 0;
  while (records[i].RecNo != first) ++i;
  EXPECT_EQ(recnos[1], records[i + 1].RecNo);
  EXPECT_EQ(recnos[2], records[i + 2].RecNo);
}

INSTANTIATE_TEST_SUITE_P(Interop, LocateTool, ::testing::Values("areas_ZIPCODES", "db_AREACODE"));

TEST(LocateToolUsage, ExitCodesAndMessages) {
  TRun run = RunTool({"locate"}, true);
  EXPECT_EQ(run.Exit, 2);
  run = RunTool({"locate", "x.dat"}, true);
  EXPECT_EQ(run.Exit, 2);
  // Wrong arguments give 2 although no x.dat exists here, so they are refused before a missing
  // table is reported with 3.
  run = RunTool({"locate", "x.dat", "k", "--context", "many"}, true);
  EXPECT_EQ(run.Exit, 2);
  run = RunTool({"locate", "x.dat", "k", "--encoding", "no-such-code-page"}, true);
  EXPECT_EQ(run.Exit, 2);
  run = RunTool({"locate", "/nonexistent-folder-vexa/x.dat", "k"}, true);
  EXPECT_EQ(run.Exit, 3);
  EXPECT_NE(run.Out.find("Cannot open file"), std::string::npos) << run.Out;
  run = RunTool({"locate", "--help"}, true);
  EXPECT_EQ(run.Exit, 0);
  EXPECT_NE(run.Out.find("usage: vexa-table locate"), std::string::npos);
}

TEST(LocateToolUsage, NotFoundOnStderr) {
  SKIP_WITHOUT_INTEROP("paradox/db_AREACODE.DB");
  const std::string base = InteropPath("paradox/db_AREACODE");
  char tmpl[] = "/tmp/vexa-locate-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  fs::copy_file(base + ".DB", dir / "x.dat");
  fs::permissions(dir / "x.dat", fs::perms::owner_read | fs::perms::owner_write);
  // Just the table was copied, so this search runs with no index file beside it. With stderr
  // joined in, the exact comparison below also shows that stdout stayed empty.
  TRun run = RunTool({"locate", (dir / "x.dat").string(), "zzz"}, true);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Out, "not found\n");
  fs::remove_all(dir);
}

TEST(LocateToolUsage, OutputThatCannotBeWrittenIsAFailure) {
  SKIP_WITHOUT_INTEROP("paradox/db_AREACODE.DB");
  const std::string base = InteropPath("paradox/db_AREACODE");
  char tmpl[] = "/tmp/vexa-locate-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  fs::copy_file(base + ".DB", dir / "x.dat");
  fs::permissions(dir / "x.dat", fs::perms::owner_read | fs::perms::owner_write);
  const std::vector<TStored> records = ReadAll((dir / "x.dat").string());
  ASSERT_FALSE(records.empty());
  const std::string key = records.front().Headword.substr(0, 1);
  ASSERT_FALSE(key.empty());
  // The same key succeeds when stdout can be written, so the failure below comes from the output
  // and not from the search.
  ASSERT_EQ(RunTool({"locate", (dir / "x.dat").string(), key}).Exit, 0);
  // stderr to the pipe read here, stdout to a device that refuses every write
  TRun run = RunTool({"locate", (dir / "x.dat").string(), key, "--context", "3"}, false,
                     " 2>&1 >/dev/full");
  EXPECT_EQ(run.Exit, 3);
  EXPECT_EQ(run.Out, "vexa-table locate: Cannot write file\n");
  fs::remove_all(dir);
}

}  // namespace
