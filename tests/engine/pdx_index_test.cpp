// The engine's reader of the Paradox primary index: header, entry trailers,
// the side index's states, and the walk over indexes of our own writer.
#include "engine/pdx_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/paradox.h"
#include "engine/pdx_writer.h"
#include "engine/table_builder.h"

namespace {

TEST(PdxIndexHeader, ParsesTheValuesTheWalkUses) {
  std::vector<uint8_t> head(kPdxIndexHeaderRead, 0);
  head[0] = 26;  // E
  head[2] = 0x00;
  head[3] = 0x08;  // H = 2048
  head[5] = 4;     // P = 4096
  head[30] = 3;    // root
  head[32] = 2;    // L
  TPdxIndexHeader h;
  ASSERT_TRUE(PdxParseIndexHeader(head, &h));
  EXPECT_EQ(h.EntrySize, 26);
  EXPECT_EQ(h.HeaderSize, 2048);
  EXPECT_EQ(h.BlockSize, 4096);
  EXPECT_EQ(h.Root, 3);
  EXPECT_EQ(h.Levels, 2);
}

TEST(PdxIndexHeader, RefusesHeadersTheWalkCannotUse) {
  struct TCase {
    const char* what;
    size_t size;
    uint8_t entrySize, blockKiB;
  } cases[] = {
      {"shorter than the header", kPdxIndexHeaderRead - 1, 26, 1},
      {"entry without key bytes", kPdxIndexHeaderRead, 6, 1},
      {"entry size 0", kPdxIndexHeaderRead, 0, 1},
      {"block size 0", kPdxIndexHeaderRead, 26, 0},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> head(c.size, 0);
    head[0] = c.entrySize;
    head[5] = c.blockKiB;
    TPdxIndexHeader h;
    EXPECT_FALSE(PdxParseIndexHeader(head, &h)) << c.what;
  }
}

TEST(PdxIndexEntry, TrailerHoldsChildAndCountAsParadoxShorts) {
  for (uint16_t child : {uint16_t{1}, uint16_t{255}, uint16_t{256}, uint16_t{32767}}) {
    std::vector<uint8_t> entry(10, 'k');
    PdxPutEntryTrailer(entry, child, 7);
    EXPECT_EQ(PdxEntryChild(entry), child);
    EXPECT_EQ(std::string(entry.begin(), entry.begin() + 4), "kkkk");  // the key is left alone
    // High byte first with the top bit inverted, as the table's short column.
    EXPECT_EQ(entry[4], (child >> 8) ^ 0x80);
    EXPECT_EQ(entry[5], child & 0xFF);
    EXPECT_EQ(tb::TByteVec(entry.begin() + 6, entry.end()),
              tb::Join({tb::PdxShort(7), tb::PdxShort(0)}));
  }
  EXPECT_EQ(PdxEntryChild(std::vector<uint8_t>(5, 0x80)), 0);  // no room for a trailer
}

TEST(PdxIndexEntry, ShortDecoderAgreesWithTheColumnDecoder) {
  for (int16_t v : {int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{32767}, int16_t{-32768}}) {
    tb::TByteVec stored = tb::PdxShort(v);
    uint16_t read = 0;
    ASSERT_TRUE(ReadPdxShort(stored, 0, &read));
    TblDecodePdxShort(stored.data());
    int16_t column;
    std::memcpy(&column, stored.data(), 2);
    EXPECT_EQ(static_cast<int16_t>(read), v);
    EXPECT_EQ(column, v);
  }
  uint16_t v = 0;
  EXPECT_FALSE(ReadPdxShort(std::vector<uint8_t>(1, 0), 0, &v));
}

TEST(SideIndex, StatesFromOpenToClose) {
  tb::TTempDir dir;
  const std::string path = dir.Write("t.dx", tb::TByteVec(16, 0));
  TSideIndex index;
  EXPECT_EQ(index.State(), idxNone);
  EXPECT_FALSE(index.Open(path));  // not to be looked for
  index.Reset();
  EXPECT_EQ(index.State(), idxNotLookedFor);
  EXPECT_TRUE(index.Open(path));
  EXPECT_EQ(index.State(), idxOpen);
  TSideIndex other;  // the file is held unshared
  other.Reset();
  EXPECT_FALSE(other.Open(path));
  EXPECT_EQ(other.State(), idxNone);
  index.Forgo();
  EXPECT_EQ(index.State(), idxNone);
  other.Reset();
  EXPECT_TRUE(other.Open(path));  // released
}

TEST(SideIndex, MissingFileIsLookedForOnce) {
  tb::TTempDir dir;
  TSideIndex index;
  index.Reset();
  EXPECT_FALSE(index.Open(dir.PathOf("t.dx")));
  dir.Write("t.dx", tb::TByteVec(16, 0));
  EXPECT_FALSE(index.Open(dir.PathOf("t.dx")));
  EXPECT_EQ(index.State(), idxNone);
}

// A table of distinct words, many per block, and its index from our writer.
class SideIndexWalk : public ::testing::Test {
 protected:
  tb::TTempDir dir;
  THandlePtr table;
  std::vector<std::string> words;

  void Build(int count, uint8_t blockKiB) {
    TPdxTableDef def;
    def.TableName = "w.dat";
    def.Fields = {{"WORD", pxtAlpha, 10}, {"TEXT", pxtAlpha, 20}};
    def.BlockKiB = blockKiB;
    TPdxTableWriter w;
    ASSERT_EQ(w.Create(dir.PathOf("w.dat"), dir.PathOf("w.dx"), def), tblOk);
    for (int i = 0; i < count; ++i) {
      char word[16];
      std::snprintf(word, sizeof word, "w%05d", i * 2);
      words.push_back(word);
      tb::TByteVec record = tb::Join({tb::PdxAlpha(word, 10), tb::PdxAlpha("text", 20)});
      ASSERT_EQ(w.Add(record.data()), tblOk);
    }
    ASSERT_EQ(w.Finish(), tblOk);
    ASSERT_EQ(TblOpen(dir.PathOf("w.dat"), true, false, table), tblOk);
    ASSERT_TRUE(table->Index.Open(dir.PathOf("w.dx")));
  }
  // The data block that holds record i (0-based), from the table's own layout.
  int32_t BlockOf(size_t i) const {
    const size_t perBlock = (static_cast<size_t>(table->BlockSize) - kParadoxBlockHeader) / 30;
    return static_cast<int32_t>(i / perBlock) + 1;
  }
  int32_t Walk(const std::string& key) {
    return table->Index.StartBlock(
        *table, TBytes(reinterpret_cast<const uint8_t*>(key.data()), key.size()), 10);
  }
};

TEST_F(SideIndexWalk, EveryKeyLeadsToTheBlockThatHoldsIt) {
  for (uint8_t kib : {uint8_t{1}, uint8_t{4}}) {
    SCOPED_TRACE(int{kib});
    words.clear();
    table.reset();
    Build(kib == 1 ? 4000 : 600, kib);  // 1 KiB: a three-level index
    for (size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(Walk(words[i]), BlockOf(i)) << words[i];
      // A key between two words belongs to the block of the lower one.
      EXPECT_EQ(Walk(words[i] + "x"), BlockOf(i)) << words[i];
    }
    EXPECT_EQ(Walk("a"), 1);  // below every entry: descends into the first
    EXPECT_EQ(Walk("z"), BlockOf(words.size() - 1));
  }
}

TEST_F(SideIndexWalk, KeyLongerThanAnEntryCannotMatch) {
  Build(50, 1);
  EXPECT_EQ(Walk(std::string(17, 'w')), kIndexNoMatch);  // entries are 16 bytes
  EXPECT_EQ(Walk(std::string(16, 'w')), BlockOf(49));
}

TEST_F(SideIndexWalk, ClosedIndexStartsAtTheFirstBlock) {
  Build(3000, 1);
  table->Index.Forgo();
  EXPECT_EQ(Walk(words.back()), 1);
}

}  // namespace
