// The data blocks searches land on are kept between searches and served only
// while the table file is the one they were read from, unchanged: a table
// rewritten in place, appended to, or damaged under an open dataset is read
// again at the next search; one replaced by rename is read from the file the
// dataset opened until it is opened again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dataset/alp_table.h"
#include "engine/paradox.h"
#include "tests/dataset/dict_fixture.h"

namespace {

namespace fs = std::filesystem;

// 400 words "w00000".."w00798", translations "t0".."t399" (or with a prefix),
// 1 KiB blocks of 20 records.
fx::TRows Rows(const std::string& translationPrefix = "t", int count = 400) {
  fx::TRows rows = fx::NumberedWords(count);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].second = translationPrefix;
    rows[i].second.append(std::to_string(i));
  }
  return rows;
}

class DataBlocks : public ::testing::Test {
 protected:
  tb::TTempDir dir;

  void SetUp() override { ASSERT_EQ(Write("re", Rows(), 1), 0); }
  TResult Write(const std::string& base, const fx::TRows& rows, uint32_t stamp) {
    fx::TDictShape shape;
    shape.Stamp = stamp;
    return fx::WriteDict(dir.PathOf(base + ".dat"), dir.PathOf(base + ".dx"), rows, shape);
  }
  void Open(TALPTable& t) {
    t.SetTableName("re.dat");
    t.SetReadOnly(true);
    t.Open();
  }
  // The translation Locate finds for word, or "(none)".
  static std::string Lookup(TALPTable& t, const std::string& word) {
    if (!t.Locate("WORD", word, loPartialKey)) return "(none)";
    return t.Fields(0)->AsString() == word ? t.Fields(1)->AsString() : "(other)";
  }
  // Overwrites re.dat in place (the same file) with bytes.
  void OverwriteInPlace(const tb::TByteVec& bytes) { tb::WriteFile(dir.PathOf("re.dat"), bytes); }
  // Overwrites re.dat in place with the bytes of new.dat, of the same size, and puts its
  // time back: its stamp stays as it was.
  void RewriteKeepingTheStamp() {
    const tb::TByteVec fresh = tb::ReadFile(dir.PathOf("new.dat"));
    ASSERT_EQ(fresh.size(), fs::file_size(dir.PathOf("re.dat")));
    const auto time = fs::last_write_time(dir.PathOf("re.dat"));
    OverwriteInPlace(fresh);
    fs::last_write_time(dir.PathOf("re.dat"), time);
  }
  void MoveTimeOn() {
    fs::last_write_time(dir.PathOf("re.dat"),
                        fs::last_write_time(dir.PathOf("re.dat")) + std::chrono::seconds(2));
  }
};

const char* const kWords[] = {"w00000", "w00300", "w00502", "w00798"};

TEST_F(DataBlocks, TableRewrittenInPlaceIsReadAgain) {
  fx::TCurrentDir here(dir.Path());
  ASSERT_EQ(Write("new", Rows("n"), 1), 0);
  TALPTable t;
  Open(t);
  for (int round = 0; round < 2; ++round)  // the second round is served from the kept blocks
    for (const char* w : kWords) ASSERT_NE(Lookup(t, w), "(none)") << w;
  EXPECT_EQ(Lookup(t, "w00300"), "t150");
  OverwriteInPlace(tb::ReadFile(dir.PathOf("new.dat")));
  MoveTimeOn();
  EXPECT_EQ(Lookup(t, "w00300"), "n150");
  EXPECT_EQ(Lookup(t, "w00798"), "n399");
  EXPECT_EQ(Lookup(t, "w00000"), "n0");
}

// The same size and the same time as before: only the watch on the file can tell.
TEST_F(DataBlocks, RewriteThatKeepsTheStampIsReadAgainWhileWatched) {
  fx::TCurrentDir here(dir.Path());
  ASSERT_EQ(Write("new", Rows("n"), 1), 0);
  TALPTable t;
  Open(t);
  for (int round = 0; round < 2; ++round)
    for (const char* w : kWords) ASSERT_NE(Lookup(t, w), "(none)") << w;
  if (!t.Handle()->Watch.WatchesTable()) GTEST_SKIP() << "the system offers no file watch here";
  RewriteKeepingTheStamp();
  EXPECT_EQ(Lookup(t, "w00300"), "n150");
  EXPECT_EQ(Lookup(t, "w00502"), "n251");
}

// The inotify descriptors this process holds open.
int InotifyDescriptors() {
  int n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(e.path(), ec).string() == "anon_inode:inotify") ++n;
  }
  return n;
}

// A command that searches once makes no watch; the second search sets it up and
// still sees a change made in between that kept the stamp, which no watch saw.
TEST_F(DataBlocks, FirstSearchMakesNoWatchAndTheSecondSeesAChangeMadeBetween) {
  fx::TCurrentDir here(dir.Path());
  ASSERT_EQ(Write("new", Rows("n"), 1), 0);
  const int before = InotifyDescriptors();
  TALPTable t;
  Open(t);
  EXPECT_EQ(Lookup(t, "w00300"), "t150");
  EXPECT_EQ(InotifyDescriptors(), before);
  EXPECT_FALSE(t.Handle()->Watch.WatchesTable());
  EXPECT_FALSE(t.Handle()->Watch.WatchesIndex());
  RewriteKeepingTheStamp();
  EXPECT_EQ(Lookup(t, "w00300"), "n150");
  EXPECT_EQ(Lookup(t, "w00502"), "n251");
}

// A window asks for the watch: its first search sets it up.
TEST_F(DataBlocks, TableThatWatchesChangesIsWatchedFromItsFirstSearch) {
  fx::TCurrentDir here(dir.Path());
  TALPTable t;
  t.SetWatchChanges(true);
  Open(t);
  EXPECT_EQ(Lookup(t, "w00300"), "t150");
  const bool watched = t.Handle()->Watch.WatchesTable();
  EXPECT_EQ(Lookup(t, "w00300"), "t150");
  if (!t.Handle()->Watch.WatchesTable()) GTEST_SKIP() << "the system offers no file watch here";
  EXPECT_TRUE(watched);
  EXPECT_TRUE(t.Handle()->Watch.WatchesIndex());
}

TEST_F(DataBlocks, RecordAppendedByAnotherHandleIsFound) {
  fx::TCurrentDir here(dir.Path());
  TALPTable t;
  Open(t);
  EXPECT_EQ(Lookup(t, "w00798"), "t399");  // the last block, now kept
  EXPECT_EQ(Lookup(t, "w00798"), "t399");
  EXPECT_EQ(Lookup(t, "w00900"), "(none)");
  THandlePtr writer;
  ASSERT_EQ(TblOpen(dir.PathOf("re.dat"), false, false, writer), tblOk);
  std::vector<uint8_t> image(writer->DataSize, 0);
  std::memcpy(image.data(), "w00900", 6);
  std::memcpy(image.data() + 20, "late", 4);
  ASSERT_EQ(TblAppendRecord(writer.get(), image.data()), tblOk);
  ASSERT_EQ(TblClose(writer), tblOk);
  EXPECT_EQ(Lookup(t, "w00900"), "late");
  EXPECT_EQ(Lookup(t, "w00798"), "t399");
}

// mkdict's way: the new pair is written beside the old one and renamed over it.
TEST_F(DataBlocks, TableReplacedByRenameIsReadFromTheFileOpenUntilReopened) {
  fx::TCurrentDir here(dir.Path());
  ASSERT_EQ(Write("new", Rows("n"), 2), 0);
  TALPTable t;
  Open(t);
  for (int round = 0; round < 2; ++round)
    for (const char* w : kWords) ASSERT_NE(Lookup(t, w), "(none)") << w;
  fs::rename(dir.PathOf("new.dat"), dir.PathOf("re.dat"));
  fs::rename(dir.PathOf("new.dx"), dir.PathOf("re.dx"));
  // The open table is the file it was opened on: its own records, never the new file's
  // blocks; the new index, made for another table, is not used on it.
  EXPECT_EQ(Lookup(t, "w00300"), "t150");
  EXPECT_EQ(Lookup(t, "w00798"), "t399");
  TALPTable other;
  Open(other);
  EXPECT_EQ(Lookup(other, "w00300"), "n150");
  t.Close();
  Open(t);
  EXPECT_EQ(Lookup(t, "w00300"), "n150");
  EXPECT_EQ(Lookup(t, "w00798"), "n399");
}

// A block damaged in place after it was kept: the damaged bytes are what the next
// search reads, and a block whose header promises no record yields none.
TEST_F(DataBlocks, BlockDamagedAfterItWasKeptIsReadAsDamaged) {
  fx::TCurrentDir here(dir.Path());
  TALPTable t;
  Open(t);
  EXPECT_EQ(Lookup(t, "w00300"), "t150");
  EXPECT_EQ(Lookup(t, "w00300"), "t150");
  const int32_t block = (t.Handle()->RecPos - t.Handle()->DataStart) / t.Handle()->BlockSize;
  const size_t at = static_cast<size_t>(t.Handle()->DataStart) +
                    static_cast<size_t>(block) * static_cast<size_t>(t.Handle()->BlockSize);
  tb::TByteVec bytes = tb::ReadFile(dir.PathOf("re.dat"));
  ASSERT_LT(at + 6, bytes.size());
  bytes[at + 4] = 0xFF;  // the offset of the block's last record: -1, no record
  bytes[at + 5] = 0xFF;
  OverwriteInPlace(bytes);
  MoveTimeOn();
  t.First();
  EXPECT_EQ(Lookup(t, "w00300"), "(none)");
  EXPECT_EQ(t.Fields(0)->AsString(), "w00000");  // a miss leaves the record where it was
  // The engine itself: a position inside the damaged block holds no record.
  TTableHandle* h = t.Handle();
  ASSERT_EQ(TblGotoPosition(h, static_cast<int32_t>(at) + kParadoxBlockHeader), tblOk);
  EXPECT_EQ(TblCurrent(h, nullptr, nullptr), tblBufferEmpty);
}

}  // namespace
