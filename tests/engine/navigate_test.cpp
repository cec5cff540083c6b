// Navigation over small table files built by the test: stepping both ways,
// deleted records, emptied Paradox blocks, positions and record counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/table_builder.h"
#include "engine/tbl.h"

namespace {

using tb::TByteVec;

// A failed open is reported with its path, but the helper still returns the handle. An ASSERT
// cannot stand here, because it returns without a value and this function must return one.
THandlePtr Open(const std::string& path) {
  THandlePtr h;
  EXPECT_EQ(TblOpen(path, true, false, h), tblOk) << path;
  return h;
}

// The first `width` bytes of each record image, up to a zero or space, with its number.
struct TSeen {
  // The defaulted comparison covers both members, so a walk matches an expected list only when the
  // names, the record numbers and their order all agree.
  std::string key;
  int32_t recNo;
  bool operator==(const TSeen&) const = default;
};
// Lets gtest print a mismatch as "r4#4" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TSeen& s) { return os << s.key << "#" << s.recNo; }

std::string Key(const std::vector<uint8_t>& image, size_t width) {
  std::string s(reinterpret_cast<const char*>(image.data()), width);
  // The explicit length 2 keeps the zero byte in the search set; a plain literal would end before
  // it. When neither byte occurs, find_first_of gives npos and substr keeps the full width.
  return s.substr(0, s.find_first_of(std::string(" \0", 2)));
}

// end: receives the result that ended the walk; without it the walk must end at the table's end.
std::vector<TSeen> Walk(TTableHandle* h, bool forward, size_t width = 4, TResult* end = nullptr) {
  std::vector<TSeen> seen;
  std::vector<uint8_t> image(h->DataSize);
  TRecordInfo info;
  // Both calls only take up a place outside the records, so the first step of the loop delivers
  // the first or the last record itself.
  forward ? TblFirst(h) : TblLast(h);
  // The bound keeps a table that never reports an end from hanging the test. It is far above the
  // 2000 records of the largest table built here.
  for (int i = 0; i < 100000; ++i) {
    // The number is taken from info, which the step fills, and not counted by the loop; gaps left
    // by deleted records or Paradox blocks therefore show in the result.
    TResult r = forward ? TblNext(h, image.data(), &info) : TblPrior(h, image.data(), &info);
    if (r != tblOk) {
      if (end) {
        *end = r;
      } else {
        EXPECT_EQ(r, forward ? tblAtEnd : tblAtBegin);
      }
      break;
    }
    seen.push_back({Key(image, width), info.RecNo});
  }
  return seen;
}

// A backward walk must give the same records with the same numbers, so one expected list serves
// both directions.
std::vector<TSeen> Reversed(std::vector<TSeen> v) { return {v.rbegin(), v.rend()}; }

std::string Name(int i) { return "r" + std::to_string(i); }

// dBASE table of one text column NAME(4): records r1..rn, the deleted ones marked.
TByteVec DbfOf(int n, std::vector<int> deleted = {}) {
  tb::TDbfBuilder b;
  // Four characters hold r1 to r999 in full. With the deletion byte in front, a record takes 5
  // bytes.
  b.Field("NAME", 'C', 4);
  // The deleted list holds record numbers counted from 1, not indexes from 0.
  for (int i = 1; i <= n; ++i)
    b.Record({Name(i)}, std::find(deleted.begin(), deleted.end(), i) != deleted.end());
  return b.Build();
}

// Each call must look at the handle before its other arguments: several are null as well, and n is
// passed uninitialised because nothing may depend on it.
TEST(Navigation, NoHandleAnswers5) {
  int32_t n;
  EXPECT_EQ(TblFirst(nullptr), tblInvalidHandle);
  EXPECT_EQ(TblLast(nullptr), tblInvalidHandle);
  EXPECT_EQ(TblNext(nullptr, nullptr, nullptr), tblInvalidHandle);
  EXPECT_EQ(TblPrior(nullptr, nullptr, nullptr), tblInvalidHandle);
  EXPECT_EQ(TblCurrent(nullptr, nullptr, nullptr), tblInvalidHandle);
  EXPECT_EQ(TblGetPosition(nullptr, &n), tblInvalidHandle);
  EXPECT_EQ(TblGotoPosition(nullptr, 0), tblInvalidHandle);
  EXPECT_EQ(TblRecordCount(nullptr, &n), tblInvalidHandle);
}

// The table holds three records, yet a step in either direction finds none until TblFirst, TblLast
// or a jump has chosen a place.
TEST(Navigation, RightAfterOpenNothingIsCurrent) {
  tb::TTempDir dir;
  THandlePtr h = Open(dir.Write("t.dbf", DbfOf(3)));
  EXPECT_EQ(TblNext(h.get(), nullptr, nullptr), tblAtEnd);
  EXPECT_EQ(TblPrior(h.get(), nullptr, nullptr), tblAtBegin);
  EXPECT_EQ(TblCurrent(h.get(), nullptr, nullptr), tblBufferEmpty);
}

TEST(Navigation, EmptyTableEndsAtOnce) {
  tb::TTempDir dir;
  THandlePtr h = Open(dir.Write("t.dbf", DbfOf(0)));
  TblFirst(h.get());
  EXPECT_EQ(TblNext(h.get(), nullptr, nullptr), tblAtEnd);
  EXPECT_EQ(TblCurrent(h.get(), nullptr, nullptr), tblBufferEmpty);
  TblLast(h.get());
  EXPECT_EQ(TblPrior(h.get(), nullptr, nullptr), tblAtBegin);
  // Starting from -1 proves that the 0 was written by the call and was not there before.
  int32_t n = -1;
  EXPECT_EQ(TblRecordCount(h.get(), &n), tblOk);
  EXPECT_EQ(n, 0);
}

TEST(Navigation, PastEitherEndAnswersAtOnce) {
  tb::TTempDir dir;
  THandlePtr h = Open(dir.Write("t.dbf", DbfOf(2)));
  TblFirst(h.get());
  EXPECT_EQ(TblPrior(h.get(), nullptr, nullptr), tblAtBegin);
  TblLast(h.get());
  EXPECT_EQ(TblNext(h.get(), nullptr, nullptr), tblAtEnd);
  // From the last record a step on reads the (empty) block behind it and ends;
  // the next step back reads the last block again and stands on its last record.
  TblLast(h.get());
  std::vector<uint8_t> image(h->DataSize);
  ASSERT_EQ(TblPrior(h.get(), image.data(), nullptr), tblOk);
  EXPECT_EQ(TblNext(h.get(), nullptr, nullptr), tblAtEnd);
  EXPECT_EQ(TblCurrent(h.get(), nullptr, nullptr), tblBufferEmpty);
  // A repeated step past the end changes nothing, so a single step back is still enough to reach
  // r2.
  EXPECT_EQ(TblNext(h.get(), nullptr, nullptr), tblAtEnd);
  EXPECT_EQ(TblPrior(h.get(), image.data(), nullptr), tblOk);
  EXPECT_EQ(Key(image, 4), "r2");
}

TEST(Navigation, DeletedDBaseRecordsAreSteppedOver) {
  tb::TTempDir dir;
  THandlePtr h = Open(dir.Write("t.dbf", DbfOf(5, {2, 3})));
  // Deleted records keep their numbers: r4 stays 4 although only one live record precedes it. The
  // count, in contrast, is of live records only, 5 - 2 = 3.
  const std::vector<TSeen> expected = {{"r1", 1}, {"r4", 4}, {"r5", 5}};
  EXPECT_EQ(Walk(h.get(), true), expected);
  EXPECT_EQ(Walk(h.get(), false), Reversed(expected));
  int32_t n = 0;
  TblRecordCount(h.get(), &n);
  EXPECT_EQ(n, 3);
}

// No end result is passed, so Walk also checks that running through nothing but deleted records
// finishes with the ordinary end of table and not with tblRecordDeleted.
TEST(Navigation, AllRecordsDeleted) {
  tb::TTempDir dir;
  THandlePtr h = Open(dir.Write("t.dbf", DbfOf(3, {1, 2, 3})));
  EXPECT_TRUE(Walk(h.get(), true).empty());
  EXPECT_TRUE(Walk(h.get(), false).empty());
}

TEST(Navigation, PositionOfADeletedRecord) {
  tb::TTempDir dir;
  THandlePtr h = Open(dir.Write("t.dbf", DbfOf(4, {3})));
  const int32_t start = h->DataStart;
  // Positions are byte offsets in the file. Record 3 starts two records after DataStart, 10 bytes
  // on with the 5-byte records of DbfOf.
  const int32_t third = start + 2 * h->RecordSize;
  ASSERT_EQ(TblGotoPosition(h.get(), third), tblOk);
  // The jump itself succeeds on a deleted record; only reading it as the current one reports the
  // deletion.
  EXPECT_EQ(TblCurrent(h.get(), nullptr, nullptr), tblRecordDeleted);
  int32_t position = 0;
  TblGetPosition(h.get(), &position);
  EXPECT_EQ(position, third);
  std::vector<uint8_t> image(h->DataSize);
  TRecordInfo info;
  ASSERT_EQ(TblNext(h.get(), image.data(), &info), tblOk);
  EXPECT_EQ(Key(image, 4), "r4");
  EXPECT_EQ(info.RecNo, 4);
  // The step above moved on to r4, so the jump is repeated to test the step back from the same
  // deleted record.
  ASSERT_EQ(TblGotoPosition(h.get(), third), tblOk);
  ASSERT_EQ(TblPrior(h.get(), image.data(), &info), tblOk);
  EXPECT_EQ(Key(image, 4), "r2");
}

TEST(Navigation, GotoInsideTheHeldBlockReadsNothing) {
  tb::TTempDir dir;
  const std::string path = dir.Write("t.dbf", DbfOf(3));
  THandlePtr h = Open(path);
  std::vector<uint8_t> image(h->DataSize);
  TRecordInfo info;
  TblFirst(h.get());
  TblNext(h.get(), image.data(), &info);
  TblNext(h.get(), image.data(), &info);
  int32_t second = 0;
  TblGetPosition(h.get(), &second);
  TblNext(h.get(), image.data(), &info);
  ASSERT_EQ(h->RecNo, 3);
  // Change the file behind the engine's back: the held block does not see it.
  TByteVec bytes = tb::ReadFile(path);
  // The + 1 skips the deletion byte, so the four X's replace exactly the NAME column of record 2
  // on disk.
  std::memcpy(bytes.data() + second + 1, "XXXX", 4);
  tb::WriteFile(path, bytes);
  ASSERT_EQ(TblGotoPosition(h.get(), second), tblOk);
  EXPECT_EQ(h->RecNo, 3);  // unchanged by a jump
  ASSERT_EQ(TblCurrent(h.get(), image.data(), &info), tblOk);
  // A block read again from the file would give "XXXX" here.
  EXPECT_EQ(Key(image, 4), "r2");
  // The number stays that of the last step, 3, although the image is r2: after a jump inside the
  // held block RecNo does not identify the record.
  EXPECT_EQ(info.RecNo, 3);
}

TEST(Navigation, GotoOutsideTheHeldBlockReadsIt) {
  tb::TTempDir dir;
  // 40 bytes per record (prefix + 39): 819 records per 32760-byte block.
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 39);
  for (int i = 1; i <= 2000; ++i) b.Record({Name(i)});
  THandlePtr h = Open(dir.Write("t.dbf", b.Build()));
  // 2000 records fill blocks of 819, 819 and 362.
  ASSERT_EQ(h->LastBlock, 3);
  std::vector<uint8_t> image(h->DataSize);
  TRecordInfo info;
  const int32_t rec1500 = h->DataStart + 1499 * h->RecordSize;
  // A position within a record selects that record. Number 1500 lies in block 2, which holds 820
  // to 1638, so the jump has to load that block.
  ASSERT_EQ(TblGotoPosition(h.get(), rec1500 + 7), tblOk);  // inside record 1500
  EXPECT_EQ(h->CurBlock, 2);
  ASSERT_EQ(TblCurrent(h.get(), image.data(), &info), tblOk);
  EXPECT_EQ(Key(image, 6), "r1500");
  ASSERT_EQ(TblNext(h.get(), image.data(), &info), tblOk);
  EXPECT_EQ(info.RecNo, 1501);
  // Forward and back across block borders.
  const auto forward = Walk(h.get(), true, 6);
  ASSERT_EQ(forward.size(), 2000u);
  // Indexes 818 and 819 are the last record of block 1 and the first of block 2; a record lost or
  // doubled at the border would shift them.
  EXPECT_EQ(forward[818], (TSeen{"r819", 819}));
  EXPECT_EQ(forward[819], (TSeen{"r820", 820}));
  EXPECT_EQ(Walk(h.get(), false, 6), Reversed(forward));
}

TEST(Navigation, GotoOutsideTheDataIsRefusedOrEmpty) {
  tb::TTempDir dir;
  THandlePtr h = Open(dir.Write("t.dbf", DbfOf(3)));
  // Each of these lies before the first record, the last one just a byte short of it. Either
  // refusal is accepted, since seeking and reading may both be where the jump fails.
  const int32_t positions[] = {INT32_MIN, -1, 0, h->DataStart - 1};
  for (int32_t p : positions) {
    TResult r = TblGotoPosition(h.get(), p);
    EXPECT_TRUE(r == tblCannotSeek || r == tblCannotRead) << p << " gave " << r;
  }
  // Beyond the end of the file: no record there.
  for (int32_t p : {h->DataStart + 100000, INT32_MAX}) {
    TResult r = TblGotoPosition(h.get(), p);
    if (r == tblOk) EXPECT_EQ(TblCurrent(h.get(), nullptr, nullptr), tblBufferEmpty) << p;
    else EXPECT_TRUE(r == tblCannotSeek || r == tblCannotRead) << p;
  }
  // The table still walks from its start.
  EXPECT_EQ(Walk(h.get(), true).size(), 3u);
}

TEST(Navigation, RecordCountKeepsTheCurrentRecord) {
  tb::TTempDir dir;
  THandlePtr h = Open(dir.Write("t.dbf", DbfOf(6, {5})));
  std::vector<uint8_t> image(h->DataSize);
  TRecordInfo info;
  TblFirst(h.get());
  TblNext(h.get(), image.data(), &info);
  TblNext(h.get(), image.data(), &info);
  int32_t n = 0;
  // Counting leaves out deleted record 5, and it must put the handle back on r2 with its number,
  // or the TblCurrent and TblNext below would go wrong.
  EXPECT_EQ(TblRecordCount(h.get(), &n), tblOk);
  EXPECT_EQ(n, 5);
  ASSERT_EQ(TblCurrent(h.get(), image.data(), &info), tblOk);
  EXPECT_EQ(Key(image, 4), "r2");
  EXPECT_EQ(info.RecNo, 2);
  ASSERT_EQ(TblNext(h.get(), image.data(), &info), tblOk);
  EXPECT_EQ(Key(image, 4), "r3");
}

TEST(Navigation, RecordCountBeforeTheFirstRecordStaysThere) {
  tb::TTempDir dir;
  THandlePtr h = Open(dir.Write("t.dbf", DbfOf(3)));
  TblFirst(h.get());
  int32_t n = 0;
  TblRecordCount(h.get(), &n);
  EXPECT_EQ(n, 3);
  // The place before the first record must survive the count too; otherwise the next step would
  // skip r1 or find the end.
  EXPECT_EQ(TblCurrent(h.get(), nullptr, nullptr), tblBufferEmpty);
  std::vector<uint8_t> image(h->DataSize);
  ASSERT_EQ(TblNext(h.get(), image.data(), nullptr), tblOk);
  EXPECT_EQ(Key(image, 4), "r1");
}

TEST(Navigation, RecordsBeyondTheHeaderCountAreServedUpToTheNextBlock) {
  tb::TTempDir dir;
  // 100-byte records: 327 per block. The header says 1; the file holds 700.
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 99).RecordCount(1);
  for (int i = 1; i <= 700; ++i) b.Record({Name(i)});
  THandlePtr h = Open(dir.Write("t.dbf", b.Build()));
  EXPECT_EQ(h->LastBlock, 1);
  const auto forward = Walk(h.get(), true, 6);
  // The walk goes one block past the LastBlock that the header count implies: 2 * 327 = 654
  // records, leaving the final 46 of the 700 unread.
  ASSERT_EQ(forward.size(), 654u);  // blocks 1 and 2
  EXPECT_EQ(forward.back(), (TSeen{"r654", 654}));
}

TEST(Navigation, HeaderCountBeyondTheFileEndsAtTheFileEnd) {
  tb::TTempDir dir;
  tb::TDbfBuilder b;
  // The stated count would need 2000000000 * 5 bytes, more than an int32_t position can express,
  // so the backward walk has to start from what the file really holds.
  b.Field("NAME", 'C', 4).RecordCount(2000000000).EndOfFileMark();
  for (int i = 1; i <= 3; ++i) b.Record({Name(i)});
  THandlePtr h = Open(dir.Write("t.dbf", b.Build()));
  const std::vector<TSeen> expected = {{"r1", 1}, {"r2", 2}, {"r3", 3}};
  EXPECT_EQ(Walk(h.get(), true), expected);
  EXPECT_EQ(Walk(h.get(), false), Reversed(expected));
}

TEST(Navigation, DeletedClarionRecordsAreSteppedOver) {
  tb::TTempDir dir;
  tb::TClarionBuilder b;
  b.Field(tb::clString, "CUS:NAME", 4);
  // Records 2 and 4 are the deleted ones, so the backward walk must pass over a deleted record
  // before it gives its first.
  const uint8_t status[] = {0, 0x10, 0x01, 0x10};  // only 0x10 is deleted
  for (int i = 1; i <= 4; ++i) b.Record(tb::Padded(Name(i), 4), status[i - 1]);
  THandlePtr h = Open(dir.Write("t.dat", b.Build()));
  const std::vector<TSeen> expected = {{"r1", 1}, {"r3", 3}};
  EXPECT_EQ(Walk(h.get(), true), expected);
  EXPECT_EQ(Walk(h.get(), false), Reversed(expected));
  int32_t n = 0;
  TblRecordCount(h.get(), &n);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(TblGotoPosition(h.get(), h->DataStart + h->RecordSize), tblOk);
  EXPECT_EQ(TblCurrent(h.get(), nullptr, nullptr), tblRecordDeleted);
}

TEST(Navigation, EjmRecordsAreNeverDeleted) {
  tb::TTempDir dir;
  tb::TEjmBuilder b;
  b.Field("NAME", ftString, 4).DeletedCount(1);
  // The first bytes are the deletion marks of dBASE and Clarion. Neither may hide a record in this
  // format, nor may the header's deleted count of 1 lower the record count.
  b.Record(tb::Padded("r1", 4, 0), '*').Record(tb::Padded("r2", 4, 0), 0x10);
  THandlePtr h = Open(dir.Write("t.ejm", b.Build()));
  const std::vector<TSeen> expected = {{"r1", 1}, {"r2", 2}};
  EXPECT_EQ(Walk(h.get(), true), expected);
  int32_t n = 0;
  TblRecordCount(h.get(), &n);
  EXPECT_EQ(n, 2);  // the header's count
}

// ---- Paradox ------------------------------------------------------------------------

// PARADOX7, 1 KiB blocks, one alpha column of 20 bytes: 50 records fit a block.
tb::TPxBuilder PxOf(int n, size_t perBlock) {
  tb::TPxBuilder b(0x0C, 1);
  // The capacity follows from the block size: (1024 - 6) / 20 gives 50, with 6 bytes of block
  // header. perBlock only sets how many records are filled in; numbering still goes by 50.
  b.Field("NAME", tb::pxAlpha, 20).RecordsPerBlock(perBlock);
  for (int i = 1; i <= n; ++i) b.Record(tb::PdxAlpha(Name(i), 20));
  return b;
}

// Sets the last-record offset of block `block` in a built Paradox file.
void SetLastOffset(TByteVec& bytes, const tb::TPxBuilder& b, int block, int16_t offset) {
  // Blocks count from 1 and follow the file header directly. The + 4 skips the next and previous
  // block numbers, two bytes each, that SetChain writes.
  const size_t at = b.NaturalHeaderLength() + (block - 1) * b.BlockSize() + 4;
  std::memcpy(bytes.data() + at, &offset, 2);
}

void SetChain(TByteVec& bytes, const tb::TPxBuilder& b, int block, uint16_t next, uint16_t prev) {
  // The next block's number comes first, the previous one's after it; 0 means there is no
  // neighbour on that side.
  const size_t at = b.NaturalHeaderLength() + (block - 1) * b.BlockSize();
  std::memcpy(bytes.data() + at, &next, 2);
  std::memcpy(bytes.data() + at + 2, &prev, 2);
}

TEST(ParadoxNavigation, WalksBlocksAndNumbersRecordsByBlock) {
  tb::TTempDir dir;
  auto b = PxOf(7, 3);  // blocks of 3, 3 and 1
  THandlePtr h = Open(dir.Write("t.db", b.Build()));
  // A number is (block - 1) * 50 plus the place in the block, so r4, first in block 2, is 51 and
  // r7 in block 3 is 101, however few records precede them.
  const std::vector<TSeen> expected = {{"r1", 1},  {"r2", 2},  {"r3", 3},  {"r4", 51},
                                       {"r5", 52}, {"r6", 53}, {"r7", 101}};
  EXPECT_EQ(Walk(h.get(), true), expected);
  EXPECT_EQ(Walk(h.get(), false), Reversed(expected));
  int32_t n = 0;
  TblRecordCount(h.get(), &n);
  EXPECT_EQ(n, 7);
}

TEST(ParadoxNavigation, EmptiedMiddleBlockIsPassed) {
  tb::TTempDir dir;
  auto b = PxOf(6, 2);  // blocks 1 -> 2 -> 3
  TByteVec bytes = b.Build();
  // The offset is that of the last record, 20 bytes each, so the count is offset / 20 + 1: 20
  // means two records, 0 means one and -20 means none.
  SetLastOffset(bytes, b, 2, -20);
  THandlePtr h = Open(dir.Write("t.db", bytes));
  const std::vector<TSeen> expected = {{"r1", 1}, {"r2", 2}, {"r5", 101}, {"r6", 102}};
  EXPECT_EQ(Walk(h.get(), true), expected);
  EXPECT_EQ(Walk(h.get(), false), Reversed(expected));
}

TEST(ParadoxNavigation, EmptiedLastBlockEndsTheWalk) {
  tb::TTempDir dir;
  auto b = PxOf(4, 2);
  TByteVec bytes = b.Build();
  SetLastOffset(bytes, b, 2, -20);
  THandlePtr h = Open(dir.Write("t.db", bytes));
  const std::vector<TSeen> expected = {{"r1", 1}, {"r2", 2}};
  // An empty block at the end of the chain is no damage: Walk expects the plain end here, and the
  // backward walk must step from block 2 to block 1 to find r2.
  EXPECT_EQ(Walk(h.get(), true), expected);
  EXPECT_EQ(Walk(h.get(), false), Reversed(expected));
}

TEST(ParadoxNavigation, WalksFollowTheChainWhateverTheBlockNumbers) {
  tb::TTempDir dir;
  auto b = PxOf(6, 2);  // blocks 1 (r1 r2), 2 (r3 r4), 3 (r5 r6) in the file
  TByteVec bytes = b.Build();
  SetChain(bytes, b, 1, 3, 0);  // chained 1 -> 3 -> 2: block 3 was added between 1 and 2
  SetChain(bytes, b, 3, 2, 1);
  SetChain(bytes, b, 2, 0, 3);
  const uint16_t lastBlock = 2;
  // The header's last block has to agree with the new end of the chain, because the backward walk
  // starts there.
  std::memcpy(bytes.data() + 16, &lastBlock, 2);
  THandlePtr h = Open(dir.Write("t.db", bytes));
  // Numbers follow the block's place in the file and order follows the chain, so they may fall
  // during a forward walk: 102 is followed by 51.
  const std::vector<TSeen> expected = {{"r1", 1},   {"r2", 2},  {"r5", 101},
                                       {"r6", 102}, {"r3", 51}, {"r4", 52}};
  EXPECT_EQ(Walk(h.get(), true), expected);
  EXPECT_EQ(Walk(h.get(), false), Reversed(expected));
  // The last record of block 3 is current like any other.
  ASSERT_EQ(TblGotoPosition(h.get(), TblBlockOffset(h.get(), 3) + 6 + 20), tblOk);
  std::vector<uint8_t> image(h->DataSize);
  ASSERT_EQ(TblCurrent(h.get(), image.data(), nullptr), tblOk);
  EXPECT_EQ(Key(image, 4), "r6");
}

// Damage a walk meets ends it with tblInvalidFile and the check in ChainDamage,
// never at the table's end: the records before it are given, nothing past a block is read.
TEST(ParadoxNavigation, BlockPromisingTooManyRecordsIsRefused) {
  tb::TTempDir dir;
  auto b = PxOf(3, 3);
  TByteVec bytes = b.Build();
  // By the offset rule this states 30000 / 20 + 1 = 1501 records.
  SetLastOffset(bytes, b, 1, 30000);  // far more than the 50 that fit
  THandlePtr h = Open(dir.Write("t.db", bytes));
  TResult end = tblOk;
  EXPECT_TRUE(Walk(h.get(), true, 4, &end).empty());
  EXPECT_EQ(end, tblInvalidFile);
  EXPECT_EQ(h->ChainDamage, "block chain: block 1 states more records than a block holds");
  EXPECT_LE(h->Buffer->Count, 50);  // held with the records the block has room for
}

TEST(ParadoxNavigation, ChainThatLoopsIsRefused) {
  tb::TTempDir dir;
  auto b = PxOf(4, 2);
  TByteVec bytes = b.Build();
  // Both links of both blocks point at the other one, so neither direction ever meets the 0 that
  // would end the chain.
  SetChain(bytes, b, 2, 1, 1);  // 1 -> 2 -> 1 -> ...
  SetChain(bytes, b, 1, 2, 2);
  THandlePtr h = Open(dir.Write("t.db", bytes));
  for (bool forward : {true, false}) {
    TResult end = tblOk;
    const auto seen = Walk(h.get(), forward, 4, &end);
    EXPECT_LE(seen.size(), 8u) << forward;  // at most every block of the file
    EXPECT_EQ(end, tblInvalidFile) << forward;
    EXPECT_NE(h->ChainDamage.find("which the chain has reached before"), std::string::npos)
        << h->ChainDamage;
  }
}

TEST(ParadoxNavigation, EmptyBlocksThatLoopAreRefused) {
  tb::TTempDir dir;
  auto b = PxOf(4, 2);
  TByteVec bytes = b.Build();
  // With no records to hand out, a loop would spin inside a single TblNext or TblPrior call, where
  // the bound in Walk cannot stop it; the engine must notice it by itself.
  SetLastOffset(bytes, b, 1, -20);
  SetLastOffset(bytes, b, 2, -20);
  SetChain(bytes, b, 1, 2, 2);
  SetChain(bytes, b, 2, 1, 1);
  THandlePtr h = Open(dir.Write("t.db", bytes));
  // The handle is changed after opening, so the walks and not the open have to find that block
  // 1000 does not exist.
  h->LastBlock = 1000;  // the walk would go on by block numbers alone
  h->FirstBlock = 1;
  TResult end = tblOk;
  EXPECT_TRUE(Walk(h.get(), true, 4, &end).empty());
  EXPECT_EQ(end, tblInvalidFile);
  EXPECT_TRUE(Walk(h.get(), false, 4, &end).empty());
  EXPECT_EQ(end, tblInvalidFile);
  EXPECT_EQ(h->ChainDamage, "block chain: the header's last block 1000 lies past the end of the file");
}

TEST(ParadoxNavigation, GotoPositionsInBlocks) {
  tb::TTempDir dir;
  auto b = PxOf(6, 2);
  THandlePtr h = Open(dir.Write("t.db", b.Build()));
  std::vector<uint8_t> image(h->DataSize);
  TRecordInfo info;
  const int32_t block3 = TblBlockOffset(h.get(), 3);
  // Past the 6 bytes of block header and one record of 20, this is the second record of block 3.
  ASSERT_EQ(TblGotoPosition(h.get(), block3 + 6 + 20), tblOk);
  ASSERT_EQ(TblCurrent(h.get(), image.data(), &info), tblOk);
  EXPECT_EQ(Key(image, 4), "r6");
  // The block's own start is no record: the first record of the block stands.
  ASSERT_EQ(TblGotoPosition(h.get(), TblBlockOffset(h.get(), 2)), tblOk);
  ASSERT_EQ(TblCurrent(h.get(), image.data(), &info), tblOk);
  EXPECT_EQ(Key(image, 4), "r3");
  int32_t position = 0;
  TblGetPosition(h.get(), &position);
  // The position reported is that of the record chosen, not the one asked for: it has moved past
  // the block header.
  EXPECT_EQ(position, TblBlockOffset(h.get(), 2) + 6);
  // A block beyond the file leaves the buffer empty.
  ASSERT_EQ(TblGotoPosition(h.get(), TblBlockOffset(h.get(), 40)), tblOk);
  EXPECT_EQ(TblCurrent(h.get(), nullptr, nullptr), tblBufferEmpty);
  EXPECT_EQ(TblNext(h.get(), nullptr, nullptr), tblAtEnd);
}

}  // namespace
