// TOsFile: opening existing files in four modes with flock sharing, seek, read, write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "base/file/os_file.h"
#include "engine/table_builder.h"

namespace {

// Checks TOsFile against real files in a temporary folder that each test gets afresh. The ten
// digits in f.bin equal their own offsets, so the bytes read back show where a read began. Open
// takes the path, then a read-only flag, then an exclusive flag; the sharing tests hold several
// TOsFile objects on one path in the same process and watch which opens are refused. Reads answer
// a byte count, 0 at the end and -1 on failure, while the other operations mostly answer true or
// false.
class OsFile : public ::testing::Test {
 protected:
  // Must stay declared before path, whose initializer writes into this folder: members are
  // initialised in declaration order.
  tb::TTempDir dir;
  std::string path = dir.Write("f.bin", tb::Bytes("0123456789"));
};

TEST_F(OsFile, NeverCreatesAFile) {
  TOsFile f;
  EXPECT_FALSE(f.Open(dir.PathOf("absent"), false, false));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("absent")));
}

TEST_F(OsFile, RefusesAFolder) {
  TOsFile f;
  EXPECT_FALSE(f.Open(dir.Path(), true, false));
}

// A FIFO would block an open for reading until a writer came: it is refused
// before it is opened, as devices are; the reason is given in words.
TEST_F(OsFile, RefusesWhatIsNotARegularFileWithoutOpeningIt) {
  const std::string fifo = dir.PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.Path()}) {
    for (const bool readOnly : {true, false}) {
      TOsFile f;
      std::string why;
      EXPECT_FALSE(f.Open(path, readOnly, false, &why)) << path;
      EXPECT_EQ(why, "not a regular file") << path;
    }
  }
  // An absent path must give its own reason, distinct from that of a path which exists but has the
  // wrong kind.
  TOsFile f;
  std::string why;
  EXPECT_FALSE(f.Open(dir.PathOf("absent"), true, false, &why));
  EXPECT_EQ(why, "no such file");
}

TEST_F(OsFile, ReadsAtAnOffsetWithoutMovingTheCurrentOne) {
  TOsFile f;
  ASSERT_TRUE(f.Open(path, true, false));
  char buf[32] = {};
  ASSERT_TRUE(f.Seek(2));
  EXPECT_EQ(f.ReadAt(6, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "678");
  EXPECT_EQ(f.ReadAt(8, buf, 32), 2);  // short at the end, no failure
  EXPECT_EQ(f.ReadAt(10, buf, 32), 0);
  EXPECT_EQ(f.ReadAt(-1, buf, 1), -1);
  EXPECT_EQ(f.Read(buf, 2), 2);  // the current offset stayed at 2
  EXPECT_EQ(std::string(buf, 2), "23");
  TOsFile closed;
  EXPECT_EQ(closed.ReadAt(0, buf, 1), -1);
}

TEST_F(OsFile, ReadsWhatIsThereAndStopsAtTheEnd) {
  TOsFile f;
  ASSERT_TRUE(f.Open(path, true, false));
  EXPECT_EQ(f.Size(), 10);
  char buf[32] = {};
  ASSERT_TRUE(f.Seek(4));
  EXPECT_EQ(f.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "456");
  EXPECT_EQ(f.Read(buf, 32), 3);  // short read at the end is no failure
  EXPECT_EQ(f.Read(buf, 32), 0);
  int32_t at = -1;
  EXPECT_TRUE(f.Seek(100, &at));  // past the end is allowed; reads give 0
  EXPECT_EQ(at, 100);
  EXPECT_EQ(f.Read(buf, 4), 0);
}

TEST_F(OsFile, SeekOutsideThe32BitRangeFails) {
  TOsFile f;
  ASSERT_TRUE(f.Open(path, true, false));
  EXPECT_FALSE(f.Seek(-1));
  // Widened to 64 bits before adding 1, since INT32_MAX + 1 would overflow an int. Offsets 0 to
  // 2147483647 are accepted, 2147483648 is not.
  EXPECT_FALSE(f.Seek(int64_t{INT32_MAX} + 1));
  EXPECT_TRUE(f.Seek(INT32_MAX));
}

TEST_F(OsFile, WritesOnlyWhenOpenedForWriting) {
  TOsFile ro, rw;
  ASSERT_TRUE(ro.Open(path, true, false));
  ASSERT_TRUE(ro.Seek(0));
  EXPECT_FALSE(ro.Write("ab", 2));
  ro.Close();
  ASSERT_TRUE(rw.Open(path, false, false));
  ASSERT_TRUE(rw.Seek(8));
  // Three bytes written at offset 8 replace "89" and extend the file from 10 bytes to 11.
  EXPECT_TRUE(rw.Write("xyz", 3));
  rw.Close();
  auto bytes = tb::ReadFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "01234567xyz");
}

TEST_F(OsFile, ClosedFileAnswersFailure) {
  TOsFile f;
  char b;
  EXPECT_FALSE(f.Seek(0));
  EXPECT_EQ(f.Read(&b, 1), -1);
  EXPECT_FALSE(f.Write(&b, 1));
  EXPECT_EQ(f.Size(), -1);
  EXPECT_EQ(f.Descriptor(), -1);
}

TEST_F(OsFile, SharingFollowsTheExclusiveFlag) {
  TOsFile a, b, c;
  ASSERT_TRUE(a.Open(path, true, false));
  ASSERT_TRUE(b.Open(path, false, false));  // two shared opens
  // The lock kind does not depend on the access mode: a read-only open can still ask for the file
  // exclusively, and both shared holders must close before it succeeds.
  EXPECT_FALSE(c.Open(path, true, true));   // exclusive while shared
  a.Close();
  b.Close();
  ASSERT_TRUE(c.Open(path, true, true));
  TOsFile d;
  EXPECT_FALSE(d.Open(path, true, false));  // shared while exclusive
  EXPECT_FALSE(d.Open(path, false, true));
}

TEST_F(OsFile, MovingHandsOverTheFileAndItsLock) {
  TOsFile a;
  ASSERT_TRUE(a.Open(path, true, true));
  TOsFile b(std::move(a));
  EXPECT_FALSE(a.IsOpen());
  EXPECT_TRUE(b.IsOpen());
  TOsFile c;
  c = std::move(b);
  EXPECT_TRUE(c.IsOpen());
  TOsFile other;
  // After two moves the lock is still held, now by c alone; a moved-from object that released it
  // would let this open through.
  EXPECT_FALSE(other.Open(path, true, false));
  c.Close();
  EXPECT_TRUE(other.Open(path, true, false));
}

TEST_F(OsFile, ReopeningReleasesThePreviousFile) {
  auto second = dir.Write("g.bin", tb::Bytes("g"));
  TOsFile f;
  ASSERT_TRUE(f.Open(path, true, true));
  // f is still open here, so Open itself has to let go of f.bin and its exclusive lock before the
  // last open can succeed.
  ASSERT_TRUE(f.Open(second, true, true));
  TOsFile other;
  EXPECT_TRUE(other.Open(path, true, true));
}

}  // namespace

namespace {

TEST_F(OsFile, CreateStartsANewFileOrEmptiesAnOldOne) {
  TOsFile f;
  ASSERT_TRUE(f.Create(dir.PathOf("new.bin")));
  EXPECT_TRUE(f.Write("abc", 3));
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(tb::ReadFile(dir.PathOf("new.bin")), tb::Bytes("abc"));
  ASSERT_TRUE(f.Create(path));
  EXPECT_EQ(f.Size(), 0);
  EXPECT_FALSE(f.Create(dir.PathOf("no/such/folder")));
}

TEST_F(OsFile, CreateLeavesAFileAnotherOpenerHoldsAlone) {
  TOsFile holder, f;
  ASSERT_TRUE(holder.Open(path, true, false));
  EXPECT_FALSE(f.Create(path));
  // The contents survive only if the file is emptied after the lock is won; truncating as part of
  // the open would lose them even though Create fails.
  EXPECT_EQ(tb::ReadFile(path), tb::Bytes("0123456789"));
}

TEST_F(OsFile, WritesAtAnOffsetWithoutMovingTheCurrentOne) {
  TOsFile f;
  ASSERT_TRUE(f.Open(path, false, true));
  ASSERT_TRUE(f.Seek(2));
  // The file ends at 10, so bytes 10 and 11 become the zero gap and the size grows to 14.
  EXPECT_TRUE(f.WriteAt(12, "xy", 2));  // past the end: the gap reads as zero bytes
  EXPECT_TRUE(f.Write("A", 1));         // still at 2
  EXPECT_TRUE(f.WriteAt(0, "", 0));     // nothing to write: success
  EXPECT_TRUE(f.Write("", 0));
  // Read while f is still open, so the writes must have reached the file without waiting for
  // Close.
  EXPECT_EQ(tb::ReadFile(path), tb::Join({tb::Bytes("01A3456789"), {0, 0}, tb::Bytes("xy")}));
  EXPECT_FALSE(f.WriteAt(-1, "x", 1));
  f.Close();
  EXPECT_FALSE(f.WriteAt(0, "x", 1));
}

}  // namespace
