// TblOpen and TblClose: handle rules, open modes, sharing, failures that undo the open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/open_support.h"
#include "engine/table_builder.h"

namespace {

// Exercises opening and closing as a caller sees them, on a one-column table written to a
// temporary folder. The tests cover what happens to the handle on success and failure, which paths
// and permissions are refused, and how two opens of the same file affect each other. Several open
// the file a second time in exclusive mode, which succeeds only when the earlier open has let go
// of it.
class OpenTable : public ::testing::Test {
 protected:
  std::string WriteTable(const std::string& name = "t.dbf") {
    return dir.Write(name, tb::TDbfBuilder().Field("NAME", 'C', 8).Record({"x"}).Build());
  }
  tb::TTempDir dir;
};

TEST_F(OpenTable, HandleAlreadySetAnswers5AndIsLeftAlone) {
  auto path = WriteTable();
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, true, true, h), tblOk);
  TTableHandle* before = h.get();
  // The table is held exclusively at this point, so trying the file would give tblCannotOpen. The
  // answer tblInvalidHandle shows that the handle is looked at first.
  EXPECT_EQ(TblOpen(path, true, false, h), tblInvalidHandle);
  EXPECT_EQ(h.get(), before);
  EXPECT_EQ(TblClose(h), tblOk);
  EXPECT_EQ(h, nullptr);
}

TEST_F(OpenTable, MissingFileAnswers2) {
  THandlePtr h;
  EXPECT_EQ(TblOpen(dir.PathOf("absent.dbf"), true, false, h), tblCannotOpen);
  EXPECT_EQ(h, nullptr);
}

TEST_F(OpenTable, FolderAnswers2) {
  THandlePtr h;
  EXPECT_EQ(TblOpen(dir.Path(), true, false, h), tblCannotOpen);
}

TEST_F(OpenTable, EmptyFileAnswers1) {
  THandlePtr h;
  EXPECT_EQ(TblOpen(dir.Write("empty.dbf", {}), true, false, h), tblUnsupportedFormat);
  EXPECT_EQ(h, nullptr);
}

TEST_F(OpenTable, ContentNotNameDecides) {
  auto bytes = tb::TDbfBuilder().Field("A", 'C', 3).Build();
  // Names with no extension or with one used by another format must make no difference, as the
  // bytes are the same dBASE table each time.
  for (const char* name : {"plain", "table.DB", "table.dat", "x.txt"}) {
    THandlePtr h;
    ASSERT_EQ(TblOpen(dir.Write(name, bytes), true, false, h), tblOk) << name;
    EXPECT_STREQ(h->FormatName, "dBASE3");
  }
}

TEST_F(OpenTable, CloseWithoutHandleAnswers5) {
  THandlePtr h;
  EXPECT_EQ(TblClose(h), tblInvalidHandle);
}

TEST_F(OpenTable, WriteModeNeedsWritePermission) {
  auto path = WriteTable();
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // A user such as root may write despite the mode bits, and then the refusal tested here cannot
  // occur.
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights over every file";
  THandlePtr h;
  EXPECT_EQ(TblOpen(path, false, false, h), tblCannotOpen);
  // The same h can be used again because the failed open left it null.
  EXPECT_EQ(TblOpen(path, true, false, h), tblOk);
}

TEST_F(OpenTable, ReadOnlyOpenCannotWrite) {
  auto path = WriteTable();
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
  // The seek has to succeed, so that the failed write can only come from the open mode.
  ASSERT_TRUE(h->FileHandle.Seek(0));
  EXPECT_FALSE(h->FileHandle.Write("x", 1));
  // Needed before the next open, which would refuse a handle still in use.
  TblClose(h);
  ASSERT_EQ(TblOpen(path, false, false, h), tblOk);
  ASSERT_TRUE(h->FileHandle.Seek(1));
  EXPECT_TRUE(h->FileHandle.Write("\x01", 1));
}

// Second open in the same process, in every pair of modes: it succeeds only
// when neither open is exclusive.
struct TShareCase {
  bool firstReadOnly, firstExclusive, secondReadOnly, secondExclusive;
};

class OpenSharing : public OpenTable, public ::testing::WithParamInterface<TShareCase> {};

TEST_P(OpenSharing, ExclusiveOpensConflictWithEveryOther) {
  const TShareCase& c = GetParam();
  auto path = WriteTable();
  THandlePtr first, second;
  ASSERT_EQ(TblOpen(path, c.firstReadOnly, c.firstExclusive, first), tblOk);
  // Reading or writing plays no part: two shared opens for writing go together, while two
  // read-only opens conflict once one of them is exclusive.
  const bool conflict = c.firstExclusive || c.secondExclusive;
  EXPECT_EQ(TblOpen(path, c.secondReadOnly, c.secondExclusive, second),
            conflict ? tblCannotOpen : tblOk);
  EXPECT_EQ(second == nullptr, conflict);
  // Closing the first releases its share.
  TblClose(first);
  // Only for pairs that conflicted. The same request must now succeed, even if it is itself
  // exclusive.
  if (!second) {
    EXPECT_EQ(TblOpen(path, c.secondReadOnly, c.secondExclusive, second), tblOk);
  }
}

// The four bits of m are the four flags, so 0 to 15 gives each combination once. For example, m =
// 5 is two shared read-only opens, which get along, and m = 10 is two exclusive opens for writing,
// which conflict.
INSTANTIATE_TEST_SUITE_P(AllModePairs, OpenSharing, ::testing::ValuesIn([] {
                           std::vector<TShareCase> cases;
                           for (int m = 0; m < 16; ++m)
                             cases.push_back({bool(m & 1), bool(m & 2), bool(m & 4), bool(m & 8)});
                           return cases;
                         }()));

TEST_F(OpenTable, CloseAlsoClosesTheSideIndexFile) {
  auto path = WriteTable();
  auto index = dir.Write("t.dx", tb::TByteVec(16, 0));
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, true, true, h), tblOk);
  // The side file is opened on the handle directly, so its content does not matter here.
  ASSERT_TRUE(h->Index.Open(index));
  EXPECT_EQ(TblClose(h), tblOk);
  TOsFile table, side;
  // Both files are asked for exclusively, which would fail if TblClose had left either of them
  // open.
  EXPECT_TRUE(table.Open(path, true, true));
  EXPECT_TRUE(side.Open(index, true, true));
}

TEST_F(OpenTable, FailedOpenReleasesTheFile) {
  // The record size of 0 is found only after the file has been opened and its header read, so the
  // refusal has an open file to give back.
  auto path = dir.Write("bad.dbf", tb::TDbfBuilder().Field("A", 'C', 3).RecordSize(0).Build());
  THandlePtr h;
  EXPECT_EQ(TblOpen(path, false, true, h), tblInvalidFile);
  EXPECT_EQ(h, nullptr);
  TOsFile again;
  // The failed open was exclusive, so a second exclusive open works only if the first was undone.
  EXPECT_TRUE(again.Open(path, false, true));
}

TEST(ResultMessage, FixedTextPerCode) {
  EXPECT_STREQ(TblResultMessage(tblOk), "");
  EXPECT_STREQ(TblResultMessage(tblUnsupportedFormat), "Unsupported file format");
  EXPECT_STREQ(TblResultMessage(tblCannotOpen), "Cannot open file");
  EXPECT_STREQ(TblResultMessage(tblInvalidFile), "Invalid file");
  EXPECT_STREQ(TblResultMessage(tblRecordDeleted), "Record deleted");
  EXPECT_STREQ(TblResultMessage(tblValueOutOfRange), "Value out of range");
  // A code without a text gives an empty string and not a null pointer, which EXPECT_STREQ would
  // tell apart.
  EXPECT_STREQ(TblResultMessage(18), "");
}

}  // namespace
