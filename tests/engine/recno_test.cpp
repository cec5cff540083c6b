// TblSeekRecNo against stepping: for every number, the record a walk forward
// (the first live record numbered at least that) or back (the last numbered at
// most that) ends on; a chain whose numbers do not rise is left to the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "engine/tbl.h"

namespace {

// The numbers of the live records in walk order.
std::vector<int32_t> SteppedNumbers(TTableHandle* h) {
  std::vector<int32_t> numbers;
  TRecordInfo info;
  TblFirst(h);
  while (TblNext(h, nullptr, &info) == tblOk) numbers.push_back(info.RecNo);
  return numbers;
}

// A Paradox table of nine records, three to a block, in dir.
std::string NineRecords(tb::TTempDir& dir) {
  tb::TPxBuilder b(0x0C, 1);
  b.Field("WORD", tb::pxAlpha, 10).RecordsPerBlock(3);
  for (int i = 0; i < 9; ++i) b.Record(tb::PdxAlpha("w" + std::to_string(i), 10));
  return dir.Write("p.db", b.Build());
}

void ExpectSeeksAgreeWithStepping(const std::string& path) {
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
  const std::vector<int32_t> numbers = SteppedNumbers(h.get());
  ASSERT_FALSE(numbers.empty());
  ASSERT_TRUE(TblRecNoAscends(h.get()));
  for (int32_t value = -2; value <= numbers.back() + 3; ++value) {
    for (int direction : {+1, -1}) {
      TResult expected = tblOk;
      int32_t landing = 0;
      if (direction > 0) {
        auto it = std::lower_bound(numbers.begin(), numbers.end(), value);
        landing = it == numbers.end() ? numbers.back() : *it;
        if (it == numbers.end()) expected = tblAtEnd;
      } else {
        auto it = std::upper_bound(numbers.begin(), numbers.end(), value);
        landing = it == numbers.begin() ? numbers.front() : *std::prev(it);
        if (it == numbers.begin()) expected = tblAtBegin;
      }
      EXPECT_EQ(TblSeekRecNo(h.get(), value, direction), expected) << value << " " << direction;
      TRecordInfo info;
      ASSERT_EQ(TblCurrent(h.get(), nullptr, &info), tblOk) << value;
      EXPECT_EQ(info.RecNo, landing) << value << " " << direction;
    }
  }
  TblClose(h);
}

TEST(RecNoSeek, ParadoxWithPartlyFilledBlocks) {
  tb::TTempDir dir;
  tb::TPxBuilder b(0x0C, 1);
  b.Field("WORD", tb::pxAlpha, 10).RecordsPerBlock(7);
  for (int i = 0; i < 50; ++i) b.Record(tb::PdxAlpha("w" + std::to_string(100 + i), 10));
  ExpectSeeksAgreeWithStepping(dir.Write("p.db", b.Build()));
}

TEST(RecNoSeek, DBaseWithDeletedRecords) {
  tb::TTempDir dir;
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 250);  // 130 records per 32 KiB read
  for (int i = 0; i < 400; ++i)
    b.Record({"n" + std::to_string(i)}, i == 0 || i % 6 == 1 || (i > 100 && i < 230) || i > 390);
  ExpectSeeksAgreeWithStepping(dir.Write("d.dbf", b.Build()));
}

// Blocks chained 1 -> 3 -> 2: the numbers fall along the walk.
TEST(RecNoSeek, ChainOutOfFileOrderIsLeftToTheWalk) {
  tb::TTempDir dir;
  tb::TPxBuilder b(0x0C, 1);
  b.Field("WORD", tb::pxAlpha, 10).RecordsPerBlock(2);
  for (int i = 0; i < 6; ++i) b.Record(tb::PdxAlpha("w" + std::to_string(i), 10));
  tb::TByteVec bytes = b.Build();
  tb::TByteImage img{bytes};
  const size_t start = 2048, block = 1024;
  img.Put16(start + 0, 3);              // block 1: next 3
  img.Put16(start + 2 * block + 0, 2);  // block 3: next 2, previous 1
  img.Put16(start + 2 * block + 2, 1);
  img.Put16(start + block + 0, 0);  // block 2: the last, previous 3
  img.Put16(start + block + 2, 3);
  const std::string path = dir.Write("p.db", img.bytes);
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
  ASSERT_EQ(SteppedNumbers(h.get()).size(), 6u);
  EXPECT_FALSE(TblRecNoAscends(h.get()));
  EXPECT_EQ(TblSeekRecNo(h.get(), 3, +1), tblCannotSeek);
  TblClose(h);
}

// A write through the handle drops the map; a change by another handle is
// seen from the file's size and time.
TEST(RecNoSeek, MapFollowsAppends) {
  tb::TTempDir dir;
  const std::string path = NineRecords(dir);
  THandlePtr h, other;
  ASSERT_EQ(TblOpen(path, false, false, h), tblOk);
  ASSERT_EQ(TblOpen(path, false, false, other), tblOk);
  const tb::TByteVec image = tb::PdxAlpha("zz", 10);
  ASSERT_EQ(TblSeekRecNo(h.get(), 1000, +1), tblAtEnd);
  TRecordInfo info;
  TblCurrent(h.get(), nullptr, &info);
  const int32_t before = info.RecNo;
  ASSERT_EQ(TblAppendRecord(h.get(), image.data()), tblOk);
  ASSERT_EQ(TblSeekRecNo(h.get(), 1000, +1), tblAtEnd);
  TblCurrent(h.get(), nullptr, &info);
  EXPECT_GT(info.RecNo, before);
  const int32_t mine = info.RecNo;
  for (int i = 0; i < 200; ++i) ASSERT_EQ(TblAppendRecord(other.get(), image.data()), tblOk);
  ASSERT_EQ(TblSeekRecNo(h.get(), 100000, +1), tblAtEnd);
  TblCurrent(h.get(), nullptr, &info);
  EXPECT_GT(info.RecNo, mine + 150);
  const std::vector<int32_t> numbers = SteppedNumbers(h.get());
  EXPECT_EQ(info.RecNo, numbers.back());
  TblClose(other);
  TblClose(h);
}

// Within searches on a watched handle the map is served without asking the file
// again; a change by another handle between two searches is still seen.
TEST(RecNoSeek, MapInWatchedSearchesFollowsAnotherHandle) {
  tb::TTempDir dir;
  const std::string path = NineRecords(dir);
  THandlePtr h, other;
  ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
  ASSERT_EQ(TblOpen(path, false, false, other), tblOk);
  TblWatchChanges(h.get());
  const auto lastInSearch = [&] {
    const TblSearchScope search(h.get());
    EXPECT_EQ(TblSeekRecNo(h.get(), 100000, +1), tblAtEnd);
    EXPECT_EQ(TblSeekRecNo(h.get(), 100000, +1), tblAtEnd);  // the map as trusted
    TRecordInfo info;
    TblCurrent(h.get(), nullptr, &info);
    return info.RecNo;
  };
  const int32_t before = lastInSearch();
  EXPECT_EQ(lastInSearch(), before);
  const tb::TByteVec image = tb::PdxAlpha("zz", 10);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(TblAppendRecord(other.get(), image.data()), tblOk);
  const int32_t after = lastInSearch();
  EXPECT_GT(after, before + 150);
  EXPECT_EQ(after, SteppedNumbers(h.get()).back());
  TblClose(other);
  TblClose(h);
}

}  // namespace
