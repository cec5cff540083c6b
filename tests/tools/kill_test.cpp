// vexa-table set, delete and append killed at each of their writes in turn
// (strace fault injection): the table is left byte for byte as it was before
// or as the finished command leaves it, for Paradox, dBASE and Clarion, its
// memos read as before or after, and the next command runs on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "tools/sample_tables.h"
#include "tools/tool_run.h"

namespace {

using tb::TByteVec;
using tooltest::RunTool;
using tooltest::TRun;

struct TKillCase {
  const char* file;
  TByteVec (*make)();
  std::vector<std::string> args;  // after the subcommand and the table
  const char* command;
  const char* memoFile = nullptr;  // the table's memo file, made by makeMemo
  TByteVec (*makeMemo)() = nullptr;
};

TByteVec Px() { return tooltest::SamplePx(); }
// A Paradox table of 1 KiB blocks that hold four records each, two of them in use.
TByteVec PxWide() {
  tb::TPxBuilder b(0x0C, 1);
  b.Field("Name", tb::pxAlpha, 250).Record(tb::PdxAlpha("a", 250)).Record(tb::PdxAlpha("b", 250));
  return b.Build();
}
TByteVec Dbf() { return tooltest::SampleDbf(true); }
TByteVec Clarion() { return tooltest::SampleClarion(true); }

// A dBASE III table with a memo column, and its memo file holding "old" for its one record.
TByteVec DbfWithMemo() {
  tb::TDbfBuilder b(0x83);
  b.Field("NAME", 'C', 4).Field("NOTE", 'M', 10).Record({"a", "1"});
  return b.Build();
}
TByteVec DbtWithOld() {
  tb::TByteImage m;
  m.Put32(0, 2);
  m.PutText(512, "old\x1A\x1A");
  m.Reserve(1024);
  return m.bytes;
}

const std::vector<TKillCase>& KillCases() {
  static const std::vector<TKillCase> cases = {
      {"t.db", Px, {"1"}, "delete"},
      {"t.db", Px, {"2", "Name=Bob"}, "set"},
      {"t.db", PxWide, {"--from", "rows.csv"}, "append"},
      {"t.dbf", Dbf, {"3"}, "delete"},
      {"t.dbf", Dbf, {"1", "NAME=Bob"}, "set"},
      {"t.dbf", Dbf, {"--from", "rows.csv"}, "append"},
      {"t.dat", Clarion, {"1"}, "delete"},
      {"t.dat", Clarion, {"1", "AGE=7"}, "set"},
      {"t.dat", Clarion, {"--from", "rows.csv"}, "append"},
      {"t.dbf", DbfWithMemo, {"1", "NOTE=a new note"}, "set", "t.dbt", DbtWithOld},
  };
  return cases;
}

// The strace expressions that kill the process at its n-th call of syscall.
std::string KillAt(const std::string& syscall, int n) {
  return "-e trace=" + syscall + " -e inject=" + syscall + ":signal=KILL:when=" + std::to_string(n);
}

// The rows appended: one column every sample has; three, so that Paradox needs a new block.
std::string Rows(const std::string& file) {
  const std::string column = file == "t.db" ? "Name" : file == "t.dbf" ? "NAME" : "AGE";
  std::string text = column + "\n";
  for (int i = 0; i < 3; ++i) text += std::to_string(i % 100) + "\n";
  return text;
}

class KillTool : public ::testing::TestWithParam<TKillCase> {
 protected:
  void SetUp() override {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  }
  std::vector<std::string> Args(const TKillCase& c) {
    std::vector<std::string> args{c.command, dir.PathOf(c.file)};
    for (const std::string& a : c.args) args.push_back(a == "rows.csv" ? dir.PathOf(a) : a);
    return args;
  }
  // Runs the case on a new table, the process killed at its n-th call of syscall
  // (n = 0: not killed); gives the run and leaves the table's bytes in bytes.
  TRun RunKilled(const TKillCase& c, const char* syscall, int n, TByteVec* bytes) {
    std::filesystem::remove(dir.PathOf(std::string(".") + c.file + ".vexa-new"));
    const std::string table = dir.Write(c.file, c.make());
    if (c.memoFile) dir.Write(c.memoFile, c.makeMemo());
    const std::string rows = Rows(c.file);
    dir.Write("rows.csv", TByteVec(rows.begin(), rows.end()));
    const std::string prefix = n == 0 ? "" : tooltest::UnderStrace(KillAt(syscall, n));
    const TRun r = RunTool(dir, Args(c), prefix);
    *bytes = tb::ReadFile(table);
    return r;
  }
  tb::TTempDir dir;
};

TEST_P(KillTool, EveryKilledWriteLeavesTheTableBeforeOrAfter) {
  const TKillCase& c = GetParam();
  const std::string what = std::string(c.command) + " " + c.file;
  const auto Dump = [&] { return RunTool(dir, {"dump", dir.PathOf(c.file)}).out; };
  TByteVec before, after, left;
  dir.Write(c.file, c.make());
  if (c.memoFile) dir.Write(c.memoFile, c.makeMemo());
  const std::string dumpBefore = Dump();
  const TRun whole = RunKilled(c, "", 0, &after);
  ASSERT_EQ(whole.exitCode, 0) << what << ": " << whole.err;
  before = c.make();
  const std::string dumpAfter = Dump();
  ASSERT_NE(before, after) << what;
  for (const char* syscall : {"write", "pwrite64", "fsync", "rename"}) {
    bool finished = false;
    for (int n = 1; n <= 160 && !finished; ++n) {
      const TRun r = RunKilled(c, syscall, n, &left);
      finished = r.exitCode == 0;
      EXPECT_TRUE(left == before || left == after)
          << what << " killed at " << syscall << " " << n << ": " << r.err;
      // Memos included: what the table refers to reads as before or as after (the
      // table's bytes say as much for a table without memos).
      if (c.memoFile) {
        const std::string dump = Dump();
        EXPECT_TRUE(dump == dumpBefore || dump == dumpAfter) << what << " " << syscall << " " << n;
      }
      if (finished || left != before) continue;
      // Killed before the change took effect: the next run, past the copy left behind, makes it.
      const TRun again = RunTool(dir, Args(c));
      EXPECT_EQ(again.exitCode, 0) << what << ": " << again.err;
      EXPECT_EQ(Dump(), dumpAfter) << what;
    }
    EXPECT_TRUE(finished) << what << ": still killed at the 160th " << syscall;
  }
}

// An export into a new SQLite database killed at each of its writes leaves no
// database at the name given, or the whole one.
TEST(KillExport, AKilledExportLeavesNoDatabaseOrAWholeOne) {
  if (std::system("strace -V >/dev/null 2>&1 && sqlite3 -version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace or sqlite3 is not installed";
  tb::TTempDir dir;
  const std::string table = dir.Write("t.db", tooltest::SamplePx());
  const std::string db = dir.PathOf("new.sqlite");
  const auto Count = [&] {
    const std::string out = dir.PathOf("count");
    const std::string cmd = "sqlite3 " + tooltest::Quoted(db) + " 'SELECT COUNT(*) FROM t' >" +
                            tooltest::Quoted(out) + " 2>&1";
    return std::system(cmd.c_str()) == 0 ? tooltest::TextOf(out) : "unreadable";
  };
  for (const char* syscall : {"write", "pwrite64", "fsync", "fdatasync", "renameat2"}) {
    bool finished = false;
    for (int n = 1; n <= 200 && !finished; ++n) {
      std::filesystem::remove(db);
      const std::string prefix = tooltest::UnderStrace(KillAt(syscall, n));
      const TRun r =
          RunTool(dir, {"dump", table, "--format", "sqlite", "--out", db, "--table", "t"}, prefix);
      finished = r.exitCode == 0;
      if (std::filesystem::exists(db))
        EXPECT_EQ(Count(), "2\n") << "killed at " << syscall << " " << n << ": " << r.err;
      else EXPECT_FALSE(finished) << syscall << " " << n;
    }
    EXPECT_TRUE(finished) << "still killed at the 200th " << syscall;
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, KillTool, ::testing::ValuesIn(KillCases()),
                         [](const ::testing::TestParamInfo<TKillCase>& info) {
                           std::string name = std::string(info.param.command) + "_" +
                                              info.param.file +
                                              (info.param.memoFile ? "_with_memo" : "");
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

}  // namespace
