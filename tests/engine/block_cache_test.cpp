// The data blocks kept between positionings: bounded, found again by number, and
// never served once the table file has changed or the engine has written to it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/block_cache.h"
#include "engine/table_builder.h"
#include "engine/tbl.h"

namespace {

using tb::TByteVec;

// Neighbouring block numbers shift the pattern by 31, so byte 0 is 31 for block 1 and 62 for block
// 2. Bytes wrap at 256. A block returned under its neighbour's number therefore fails the
// comparison.
std::vector<uint8_t> Filled(size_t n, int32_t block) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(block * 31 + static_cast<int>(i));
  return bytes;
}

TEST(BlockCache, KeepsWithinItsRoomAndFindsEachBlockAsKept) {
  TBlockCache cache;
  cache.Reset(TFileStamp{10, 1, 1, 1});
  constexpr size_t kBlock = 4096;
  // Three times as many blocks as fit, so two thirds of them cannot be held at the end.
  const int32_t blocks = static_cast<int32_t>(TBlockCache::kRoom / kBlock) * 3;
  for (int32_t n = 1; n <= blocks; ++n) {
    const std::vector<uint8_t> bytes = Filled(kBlock, n);
    cache.Keep(n, TBytes(bytes));
  }
  size_t kept = 0;
  for (int32_t n = 1; n <= blocks; ++n) {
    const TBytes got = cache.Block(n);
    // An empty result is how a miss is reported. Which blocks survive is left open; a survivor
    // must match byte for byte.
    if (got.empty()) continue;
    ++kept;
    ASSERT_EQ(std::vector<uint8_t>(got.begin(), got.end()), Filled(kBlock, n)) << n;
  }
  // The count is exact: the cache may not exceed its room, nor leave space for a whole block
  // unused.
  EXPECT_EQ(kept, TBlockCache::kRoom / kBlock);
  EXPECT_TRUE(cache.Block(blocks + 1).empty());
  EXPECT_TRUE(cache.Block(-1).empty());
  cache.Reset({});
  for (int32_t n = 1; n <= blocks; ++n) ASSERT_TRUE(cache.Block(n).empty()) << n;
}

TEST(BlockCache, RefusesWhatItCannotHold) {
  TBlockCache cache;
  const std::vector<uint8_t> bytes = Filled(16, 1);
  cache.Keep(TBlockCache::kHighestBlock + 1, TBytes(bytes));
  cache.Keep(-3, TBytes(bytes));
  cache.Keep(2, TBytes());
  EXPECT_TRUE(cache.Block(TBlockCache::kHighestBlock + 1).empty());
  EXPECT_TRUE(cache.Block(-3).empty());
  EXPECT_TRUE(cache.Block(2).empty());
}

// A table of 2000 records of 40 bytes: 819 records per block, three blocks.
std::string Name(int i) { return "r" + std::to_string(i); }
std::string WriteTable(tb::TTempDir& dir) {
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 39);
  for (int i = 1; i <= 2000; ++i) b.Record({Name(i)});
  return dir.Write("t.dbf", b.Build());
}

// Goes through a real positioning and read, so the result shows which block contents the engine
// used. A failed step returns a text in brackets, which then appears in the failed comparison.
// Names are padded with spaces and cut at the first one.
std::string KeyAt(TTableHandle* h, int32_t position) {
  std::vector<uint8_t> image(h->DataSize);
  if (TblGotoPosition(h, position) != tblOk) return "(no seek)";
  if (TblCurrent(h, image.data(), nullptr) != tblOk) return "(no record)";
  std::string s(reinterpret_cast<const char*>(image.data()), 6);
  return s.substr(0, s.find(' '));
}

TEST(BlockCache, ATableChangedUnderTheReaderIsReadAgain) {
  tb::TTempDir dir;
  const std::string path = WriteTable(dir);
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
  // Record n starts at (n - 1) * 40 behind DataStart. Record 1500 lies at 59960, in the second
  // block (32760 to 65519), so switching between it and record 1 changes blocks each time.
  const int32_t rec1500 = h->DataStart + 1499 * h->RecordSize;
  ASSERT_EQ(KeyAt(h.get(), rec1500), "r1500");
  ASSERT_EQ(KeyAt(h.get(), h->DataStart), "r1");  // another block held
  ASSERT_EQ(KeyAt(h.get(), rec1500), "r1500");    // the kept block
  ASSERT_EQ(KeyAt(h.get(), h->DataStart), "r1");
  // Another program rewrites record 1500 in place, and the file's time moves on.
  TByteVec bytes = tb::ReadFile(path);
  // The extra 1 steps over the mark byte in front of the record's data. The new name is as long as
  // the old one, so the file size stays the same.
  std::memcpy(bytes.data() + rec1500 + 1, "x1500", 5);
  tb::WriteFile(path, bytes);
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  EXPECT_EQ(KeyAt(h.get(), rec1500), "x1500");
  TblClose(h);
}

TEST(BlockCache, AWriteThroughTheEngineIsSeenAtTheNextPositioning) {
  tb::TTempDir dir;
  const std::string path = WriteTable(dir);
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, false, false, h), tblOk);
  const int32_t rec1500 = h->DataStart + 1499 * h->RecordSize;
  ASSERT_EQ(KeyAt(h.get(), rec1500), "r1500");
  std::vector<uint8_t> image(h->DataSize);
  // TblWriteRecord is given a whole record image, so the current one is read first and just its
  // name is altered.
  ASSERT_EQ(TblCurrent(h.get(), image.data(), nullptr), tblOk);
  std::memcpy(image.data(), "w1500", 5);
  ASSERT_EQ(TblWriteRecord(h.get(), image.data()), tblOk);
  // Moving to the first block makes the next positioning fetch the second block again instead of
  // using the one already in the buffer.
  ASSERT_EQ(KeyAt(h.get(), h->DataStart), "r1");
  EXPECT_EQ(KeyAt(h.get(), rec1500), "w1500");
  TblClose(h);
}

}  // namespace
