// The record block buffer on its own: a handle without a file, blocks put into
// the raw area by the test, loaded with TblLoadBlock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/tbl.h"

namespace {

// A handle with a block layout and a buffer, but no file.
struct TBufferFixture {
  TTableHandle h;

  // The prefix in front of the data is 0 bytes for Paradox, 5 for Clarion and 1 for the rest, so a
  // 12-byte Clarion record has 7 data bytes. The buffer is created last because it takes its area
  // size from the handle's layout.
  TBufferFixture(TFormatKind format, uint16_t recordSize, int32_t blockSize,
                 int32_t dataStart = 100) {
    h.Format = format;
    h.RecordSize = recordSize;
    h.PrefixSize = IsParadoxFamily(format) ? 0 : IsClarionFamily(format) ? 5 : 1;
    h.DataSize = static_cast<uint16_t>(recordSize - h.PrefixSize);
    h.DataStart = dataStart;
    h.BlockSize = h.BufferSize = blockSize;
    h.Buffer = std::make_unique<IBuffer>(&h);
  }
  IBuffer& B() { return *h.Buffer; }

  // Sequential block: records filled with the byte 'a' + i, read in full.
  void LoadSequential(int32_t blockNo, int records, int extraBytes = 0) {
    for (int i = 0; i < records; ++i)
      std::memset(B().Block.data() + i * h.RecordSize, 'a' + i, h.RecordSize);
    // TblLoadBlock works from BufferPos and BytesRead, so both must be set before the call. The
    // extra bytes count as read but are not filled here.
    h.BufferPos = TblBlockOffset(&h, blockNo);
    h.BytesRead = records * h.RecordSize + extraBytes;
    TblLoadBlock(&h);
  }

  // Paradox block with the given header; records filled with 'a' + i.
  void LoadParadox(int32_t blockNo, uint16_t next, uint16_t prev, int16_t lastOffset,
                   int32_t bytesRead = -1) {
    // The block header is three 16-bit words: next block, previous block, and the offset of the
    // last record counted from the first. Four records of 20 bytes thus give 60, and records begin
    // at byte 6.
    uint8_t* p = B().Block.data();
    std::memset(p, 0, B().Block.size());
    std::memcpy(p, &next, 2);
    std::memcpy(p + 2, &prev, 2);
    std::memcpy(p + 4, &lastOffset, 2);
    // Every whole record slot in the area is filled, whatever lastOffset says, so a wrong count
    // would still find plausible data and must be caught by the Count checks.
    for (size_t at = 6, i = 0; at + h.RecordSize <= B().Block.size(); at += h.RecordSize, ++i)
      std::memset(p + at, 'a' + static_cast<int>(i % 26), h.RecordSize);
    h.BufferPos = TblBlockOffset(&h, blockNo);
    h.BytesRead = bytesRead < 0 ? h.BlockSize : bytesRead;
    TblLoadBlock(&h);
  }
};

// Reads the header word back from the raw block, to show that a deletion also updates what would
// be stored and not just Count.
int16_t LastRecordOffset(const IBuffer& b) {
  int16_t v;
  std::memcpy(&v, b.Block.data() + 4, 2);
  return v;
}

TEST(BlockBuffer, NewAndClearedBufferIsEmptyAndAtBothEnds) {
  TBufferFixture f(fmtDBase3, 10, 32760);
  EXPECT_TRUE(f.B().IsEmpty());
  EXPECT_TRUE(f.B().AtFirst());
  EXPECT_TRUE(f.B().AtLast());
  // A new buffer starts at slot 1 although it holds nothing, while Clear leaves slot 0. Emptiness
  // therefore has to be asked of IsEmpty and not of Slot.
  EXPECT_EQ(f.B().Slot, 1);
  EXPECT_EQ(f.B().AreaSize, 32760);
  EXPECT_EQ(f.B().SlotBase, 0);
  f.LoadSequential(1, 3);
  EXPECT_FALSE(f.B().IsEmpty());
  f.B().Clear();
  EXPECT_TRUE(f.B().IsEmpty());
  EXPECT_TRUE(f.B().AtFirst());
  EXPECT_TRUE(f.B().AtLast());
  EXPECT_EQ(f.B().Slot, 0);
}

// Prior on the first record and Next on the last leave the slot where it is; the buffer does not
// load a neighbouring block by itself.
TEST(BlockBuffer, CursorStaysInsideTheHeldRecords) {
  TBufferFixture f(fmtDBase3, 10, 32760);
  f.LoadSequential(1, 3);
  EXPECT_EQ(f.B().Count, 3);
  EXPECT_EQ(f.B().Slot, 1);
  f.B().Prior();
  EXPECT_EQ(f.B().Slot, 1);
  f.B().Next();
  EXPECT_EQ(f.B().Current[0], 'b');
  f.B().GoLast();
  EXPECT_EQ(f.B().Slot, 3);
  EXPECT_EQ(f.B().Current[0], 'c');
  f.B().Next();
  EXPECT_EQ(f.B().Slot, 3);
  f.B().GoFirst();
  EXPECT_EQ(f.B().Current[0], 'a');
}

TEST(BlockBuffer, SeekPositionSelectsTheRecordThatHoldsIt) {
  TBufferFixture f(fmtDBase3, 10, 32760, 100);
  f.LoadSequential(1, 3);
  EXPECT_EQ(f.B().BlockStart, 100);
  // The three records start at 100, 110 and 120. Positions from 100 to 120 are accepted, and one
  // between two starts selects the record containing it. 121 is refused even though it falls
  // within the last record's bytes, and the refusal leaves the slot unchanged.
  EXPECT_TRUE(f.B().SeekPosition(120));  // start of the last record
  EXPECT_EQ(f.B().Slot, 3);
  EXPECT_EQ(f.B().GetPosition(), 120);
  EXPECT_FALSE(f.B().SeekPosition(121));  // one byte behind it
  EXPECT_EQ(f.B().Slot, 3);
  EXPECT_TRUE(f.B().SeekPosition(115));  // the middle of record 2
  EXPECT_EQ(f.B().Slot, 2);
  EXPECT_EQ(f.B().Current[0], 'b');
  EXPECT_FALSE(f.B().SeekPosition(99));
  f.B().Clear();
  EXPECT_FALSE(f.B().SeekPosition(100));  // an empty buffer holds no position
}

TEST(BlockBuffer, ParadoxPositionsCountTheBlockHeader) {
  TBufferFixture f(fmtParadox7, 20, 1024, 2048);
  f.LoadParadox(2, 3, 1, 2 * 20);
  EXPECT_EQ(f.B().SlotBase, 6);
  EXPECT_EQ(f.B().BlockStart, 2048 + 1024);
  // Block 2 starts at 3072 and its first record at 3078, behind the 6 header bytes. Position 3118
  // is 40 bytes further on and selects slot 3.
  EXPECT_EQ(f.B().GetPosition(), 2048 + 1024 + 6);
  EXPECT_FALSE(f.B().SeekPosition(2048 + 1024));  // inside the block header
  EXPECT_TRUE(f.B().SeekPosition(2048 + 1024 + 6 + 40));
  EXPECT_EQ(f.B().Slot, 3);
  EXPECT_EQ(f.h.CurBlock, 2);
  EXPECT_EQ(f.h.NextBlock, 3);
  EXPECT_EQ(f.h.PrevBlock, 1);
}

// The block number comes from the file offset, and the links are simply one more and one less.
// Block 1 gets 0 as its predecessor, meaning none. The next link is set without regard to whether
// such a block exists.
TEST(BlockBuffer, SequentialBlocksChainByNumber) {
  TBufferFixture f(fmtClarion2, 12, 32760, 200);
  f.LoadSequential(1, 2);
  EXPECT_EQ(f.h.CurBlock, 1);
  EXPECT_EQ(f.h.NextBlock, 2);
  EXPECT_EQ(f.h.PrevBlock, 0);
  f.LoadSequential(4, 2);
  EXPECT_EQ(f.h.CurBlock, 4);
  EXPECT_EQ(f.h.NextBlock, 5);
  EXPECT_EQ(f.h.PrevBlock, 3);
  EXPECT_EQ(f.B().BlockStart, 200 + 3 * 32760);
}

TEST(BlockBuffer, TrailingPartRecordIsIgnored) {
  TBufferFixture f(fmtDBase3, 10, 32760);
  f.LoadSequential(1, 4, 1);  // ends in a one-byte end-of-file mark
  EXPECT_EQ(f.B().Count, 4);
  // Nine bytes are one short of a record, so nothing counts as held.
  f.LoadSequential(1, 0, 9);
  EXPECT_EQ(f.B().Count, 0);
  EXPECT_TRUE(f.B().IsEmpty());
}

struct TParadoxCountCase {
  const char* what;
  int16_t lastOffset;
  int32_t bytesRead;
  int32_t expected;
};

// The count is lastOffset / 100 + 1, limited by the whole records that fit in the block and in the
// bytes read. Offset 900 claims 10 records, but a read of 356 bytes leaves 350 behind the header,
// enough for 3.
TEST(BlockBuffer, ParadoxRecordCountFollowsTheBlockHeaderWithinTheBlock) {
  // Record size 100 in 1024-byte blocks: at most 10 records behind the header.
  const TParadoxCountCase cases[] = {
      {"one record", 0, 1024, 1},
      {"three records", 200, 1024, 3},
      {"all that fit", 900, 1024, 10},
      {"empty block", -100, 1024, 0},
      {"any negative offset", -1, 1024, 0},
      {"more than fit is clamped", 2000, 1024, 10},
      {"largest offset is clamped", 32767, 1024, 10},
      {"short read holds fewer", 900, 6 + 350, 3},
      {"read shorter than the block header", 900, 5, 0},
      {"nothing read", 0, 0, 0},
  };
  for (const auto& c : cases) {
    TBufferFixture f(fmtParadox4, 100, 1024);
    f.LoadParadox(1, 2, 0, c.lastOffset, c.bytesRead);
    EXPECT_EQ(f.B().Count, c.expected) << c.what;
    EXPECT_LE(f.B().Count * f.B().RecSize, f.B().AreaSize - 6) << c.what;
  }
}

TEST(BlockBuffer, ParadoxBlockWithoutWholeHeaderLinksNowhere) {
  TBufferFixture f(fmtParadox7, 100, 1024);
  // The links 7 and 2 lie within the 4 bytes read, yet both are dropped because the 6-byte header
  // is incomplete. The current block number is still 3, since it comes from the file position.
  f.LoadParadox(3, 7, 2, 0, 4);
  EXPECT_EQ(f.h.CurBlock, 3);
  EXPECT_EQ(f.h.NextBlock, 0);
  EXPECT_EQ(f.h.PrevBlock, 0);
  EXPECT_TRUE(f.B().IsEmpty());
}

TEST(BlockBuffer, RecordLargerThanTheAreaLoadsNothing) {
  // Offset 0 claims one record, but 2000 bytes do not fit in a 1024-byte block, so the size limit
  // wins.
  TBufferFixture f(fmtParadox3, 2000, 1024);
  f.LoadParadox(1, 0, 0, 0);
  EXPECT_EQ(f.B().Count, 0);
}

TEST(BlockBuffer, DeletingTheOnlyParadoxRecordEmptiesTheBlock) {
  TBufferFixture f(fmtParadox7, 20, 1024);
  f.LoadParadox(1, 0, 0, 0);
  ASSERT_EQ(f.B().Count, 1);
  f.B().DeleteCurrent();
  EXPECT_EQ(f.B().Count, 0);
  EXPECT_EQ(f.B().Slot, 0);
  // With no record left the last offset becomes minus one record size, (0 - 1) * 20. A negative
  // offset is read as an empty block when loaded.
  EXPECT_EQ(LastRecordOffset(f.B()), -20);
  f.B().DeleteCurrent();  // nothing left: no change
  EXPECT_EQ(f.B().Count, 0);
  EXPECT_EQ(LastRecordOffset(f.B()), -20);
}

TEST(BlockBuffer, DeletingParadoxRecordsMovesTheRestDown) {
  TBufferFixture f(fmtParadox7, 20, 1024);
  f.LoadParadox(1, 0, 0, 3 * 20);  // records a b c d
  ASSERT_EQ(f.B().Count, 4);
  f.B().Next();  // on b
  f.B().DeleteCurrent();
  EXPECT_EQ(f.B().Count, 3);
  EXPECT_EQ(f.B().Slot, 2);
  EXPECT_EQ(f.B().Current[0], 'c');  // the successor became current
  // The raw bytes are checked too: c moved from the third slot to the second and d from the fourth
  // to the third, leaving no gap.
  EXPECT_EQ(f.B().Block[6 + 20], 'c');
  EXPECT_EQ(f.B().Block[6 + 40], 'd');
  EXPECT_EQ(LastRecordOffset(f.B()), 2 * 20);
  f.B().GoLast();  // on d
  f.B().DeleteCurrent();
  EXPECT_EQ(f.B().Count, 2);
  EXPECT_EQ(f.B().Slot, 2);
  EXPECT_EQ(f.B().Current[0], 'c');  // the new last record became current
  EXPECT_EQ(LastRecordOffset(f.B()), 20);
}

TEST(BlockBuffer, DeletingMarksSequentialRecords) {
  struct TCase {
    TFormatKind format;
    uint8_t mark;
  };
  // Sequential formats keep the record in place, so Count and Slot do not change and only the
  // first byte can. dBase gets '*' and Clarion 0x10, replacing the old byte. For EJM the expected
  // 'b' is the fill of record 2, so its first byte stays as it was.
  for (TCase c : {TCase{fmtDBase4, '*'}, TCase{fmtClarion2, 0x10}, TCase{fmtEJM, 'b'}}) {
    TBufferFixture f(c.format, 10, 32760);
    f.LoadSequential(1, 3);
    f.B().Next();
    f.B().DeleteCurrent();
    EXPECT_EQ(f.B().Count, 3) << int(c.format);
    EXPECT_EQ(f.B().Slot, 2);
    EXPECT_EQ(f.B().Current[0], c.mark) << int(c.format);
    EXPECT_EQ(f.B().Current[1], 'b');
  }
}

TEST(BlockLayout, SequentialTablesCountWholeBlocks) {
  struct TCase {
    int32_t records;
    int32_t expectedLast;
  };
  // 3276 records of 10 bytes per block.
  for (TCase c : {TCase{0, 0}, TCase{1, 1}, TCase{3276, 1}, TCase{3277, 2}, TCase{10000, 4}}) {
    // The last block is the record count divided by 3276, rounded up: 10000 records fill three
    // blocks with 9828 and need a fourth. With no records the last block is 0, below the first, so
    // the range is empty.
    TBufferFixture f(fmtDBase3, 10, 32760);
    f.h.RecordCount = c.records;
    TblComputeBlockLayout(&f.h);
    EXPECT_EQ(f.h.FirstBlock, 1);
    EXPECT_EQ(f.h.LastBlock, c.expectedLast) << c.records;
  }
}

TEST(BlockLayout, ParadoxKeepsTheHeaderBlocks) {
  TBufferFixture f(fmtParadox5, 10, 2048);
  f.h.FirstBlock = 4;
  f.h.LastBlock = 9;
  // At 10 bytes each, this many records would give a very different last block if it were
  // computed, so keeping 9 proves the stored numbers are used.
  f.h.RecordCount = 100000;
  TblComputeBlockLayout(&f.h);
  EXPECT_EQ(f.h.FirstBlock, 4);
  EXPECT_EQ(f.h.LastBlock, 9);
}

TEST(BlockLayout, BlockOffsets) {
  TBufferFixture f(fmtParadox7, 10, 2048, 4096);
  EXPECT_EQ(TblBlockOffset(&f.h, 1), 4096);
  EXPECT_EQ(TblBlockOffset(&f.h, 3), 4096 + 2 * 2048);
}

}  // namespace
