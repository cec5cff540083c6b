// The SQLite export writes through SQLite itself: a write-ahead log left
// beside the database, another open connection, a lock, a symbolic link and
// targets that are not databases are each handled without losing data.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "tools/sample_tables.h"
#include "tools/tool_run.h"

namespace {

using tooltest::RunTool;
using tooltest::TRun;

// Each test prepares a target path, runs the export tool on it as a separate process, and then
// checks the exit code, the messages and what the target holds. The fixture supplies a temporary
// folder and a source table of two records, which is why a successful export shows 2 rows in t.
// Databases are prepared and inspected through SQLite connections that close when their handle
// goes out of scope. Where a handle stays open across Export, that open connection is itself part
// of the case.
struct TDbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using TDb = std::unique_ptr<sqlite3, TDbCloser>;

// Creates the database if it is missing. SQLite normally hands back a handle even when opening
// fails, so it is owned at once and a failure shows in the first Exec or Rows.
TDb Open(const std::string& path) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  return TDb(raw);
}

// Runs statements separated by semicolons and stops at the first that fails; those before it keep
// their effect.
bool Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The number of rows of table in db, or -1 when the table cannot be read.
int64_t Rows(sqlite3* db, const std::string& table) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(), -1, &s,
                         nullptr) != SQLITE_OK)
    return -1;
  const int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  // A connection with an unfinalized statement refuses to close, so this must come before the
  // handle is released.
  sqlite3_finalize(s);
  return n;
}

class SqliteTarget : public ::testing::Test {
 protected:
  TRun Export(const std::string& out) {
    return RunTool(dir, {"dump", table, "--format", "sqlite", "--out", out, "--table", "t"});
  }
  tb::TTempDir dir;
  // Initialized from dir, so it must stay declared after it.
  const std::string table = dir.Write("t.db", tooltest::SamplePx(true));
};

// A database in WAL mode whose log still holds a table (its writer never
// checkpointed) and whose connection stays open while the export runs.
TEST_F(SqliteTarget, KeepsTheWriteAheadLogAndAnOpenConnection) {
  const std::string db = dir.PathOf("wal.sqlite");
  TDb other = Open(db);
  ASSERT_TRUE(Exec(other.get(),
                   "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                   "CREATE TABLE kept(x); INSERT INTO kept VALUES (1), (2), (3)"));
  // Confirms that the log is really there, since otherwise the export would not be tested against
  // one.
  ASSERT_TRUE(std::filesystem::exists(db + "-wal"));
  const TRun r = Export(db);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "wrote 2 records to table t of " + db + "\n");
  // Both the open connection and a new one see the old table and the new one.
  EXPECT_EQ(Rows(other.get(), "t"), 2);
  EXPECT_EQ(Rows(other.get(), "kept"), 3);
  // Closing the last connection moves the log into the database file, so the fresh connection
  // checks that both tables survive this step too.
  other.reset();
  TDb fresh = Open(db);
  EXPECT_EQ(Rows(fresh.get(), "t"), 2);
  EXPECT_EQ(Rows(fresh.get(), "kept"), 3);
}

TEST_F(SqliteTarget, ADatabaseBeingWrittenIsRefusedNotReportedWritten) {
  const std::string db = dir.PathOf("locked.sqlite");
  TDb other = Open(db);
  // CREATE TABLE commits by itself before BEGIN, so only the inserted row is pending while the
  // exclusive lock keeps the export out.
  ASSERT_TRUE(Exec(other.get(), "CREATE TABLE kept(x); BEGIN EXCLUSIVE; INSERT INTO kept VALUES (1)"));
  const TRun r = Export(db);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("database is locked"), std::string::npos) << r.err;
  // The commit must still succeed after the refused export. Then -1 shows that t was never
  // created, and 1 that the pending row was kept.
  ASSERT_TRUE(Exec(other.get(), "COMMIT"));
  EXPECT_EQ(Rows(other.get(), "t"), -1);
  EXPECT_EQ(Rows(other.get(), "kept"), 1);
}

TEST_F(SqliteTarget, ASymbolicLinkIsFollowedToItsDatabase) {
  const std::string db = dir.PathOf("real.sqlite"), link = dir.PathOf("link.sqlite");
  {
    // The block closes this connection before the export, so no lock or open handle plays a part
    // here.
    TDb made = Open(db);
    ASSERT_TRUE(Exec(made.get(), "CREATE TABLE kept(x); INSERT INTO kept VALUES (1)"));
  }
  std::filesystem::create_symlink(db, link);
  const TRun r = Export(link);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Renaming a finished file over the path would have replaced the link with a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  TDb read = Open(db);
  EXPECT_EQ(Rows(read.get(), "t"), 2);
  EXPECT_EQ(Rows(read.get(), "kept"), 1);
}

TEST_F(SqliteTarget, TargetsThatAreNoDatabaseAreRefusedAndKept) {
  std::filesystem::create_directory(dir.PathOf("folder"));
  // The link's target is never created, and the check after the loop makes sure the export did not
  // create it through the link.
  std::filesystem::create_symlink(dir.PathOf("nothing"), dir.PathOf("dangling"));
  ASSERT_EQ(::mkfifo(dir.PathOf("pipe").c_str(), 0600), 0);
  struct TCase {
    std::string out, message;
  };
  const TCase cases[] = {
      {dir.PathOf("folder"), "is not a regular file"},
      {dir.PathOf("pipe"), "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      {"/dev/full", "is not a regular file"},
      {dir.PathOf("dangling"), "is a symbolic link that leads to no database"},
      {dir.PathOf("no/folder/x.sqlite"), "cannot create a file beside"},
  };
  for (const TCase& c : cases) {
    struct stat before, after;
    // lstat looks at the link itself and not at what it leads to. An unchanged inode and mode show
    // that the target was not replaced, and a path that was absent must stay absent.
    const bool existed = ::lstat(c.out.c_str(), &before) == 0;
    const TRun r = Export(c.out);
    EXPECT_EQ(r.exitCode, 3) << c.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.out << ": " << r.err;
    ASSERT_EQ(::lstat(c.out.c_str(), &after) == 0, existed) << c.out;
    if (existed) {
      EXPECT_EQ(after.st_mode, before.st_mode) << c.out;
      EXPECT_EQ(after.st_ino, before.st_ino) << c.out;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("nothing")));
}

TEST_F(SqliteTarget, AFailedExportToANewPathLeavesNoFile) {
  const std::string db = dir.PathOf("new.sqlite");
  // A table built with no fields or records makes the export fail after a valid new path was
  // given.
  const std::string none = dir.Write("none.dbf", tb::TDbfBuilder().Build());
  const TRun r = RunTool(dir, {"dump", none, "--format", "sqlite", "--out", db});
  EXPECT_EQ(r.exitCode, 3);
  // The empty tail is the database itself; the others are the side files SQLite can keep beside
  // it.
  for (const char* tail : {"", "-journal", "-wal", "-shm"})
    EXPECT_FALSE(std::filesystem::exists(db + tail)) << tail;
}

}  // namespace
