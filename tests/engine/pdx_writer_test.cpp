// The Paradox table and index writer: layout checks, an index walk as the
// dictionary search does it, and pxlib as an independent reader.
#include "engine/pdx_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/bytes.h"

#ifdef VEXA_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

namespace fs = std::filesystem;

namespace {

// Folder of one test, named after the process id and the running test so that parallel runs do not
// share files. Make it inside a test body, because current_test_info() is null elsewhere, and
// before the writer, which is then destroyed while its folder still exists.
struct TScratchDir {
  fs::path Path;
  TScratchDir() {
    Path = fs::temp_directory_path() /
           ("vexa_pdxw_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TScratchDir() { fs::remove_all(Path); }
  std::string operator/(const char* name) const { return (Path / name).string(); }
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint16_t U16(const std::vector<uint8_t>& b, size_t off) {
  uint16_t v = 0;
  EXPECT_TRUE(ReadU16LE(b, off, &v)) << off;
  return v;
}
uint32_t U32(const std::vector<uint8_t>& b, size_t off) {
  uint32_t v = 0;
  EXPECT_TRUE(ReadU32LE(b, off, &v)) << off;
  return v;
}

// Dictionary-like table: alpha key, alpha text, a long.
TPdxTableDef WordTable(uint8_t blockKiB = 1) {
  TPdxTableDef def;
  def.TableName = "words.dat";
  // The columns lie at offsets 0, 12 and 42 of a 46-byte record, so a 1 KiB block with its 6-byte
  // header holds (1024 - 6) / 46 = 22 records; the counts below rest on this.
  def.Fields = {{"WORD", pxtAlpha, 12}, {"TEXT", pxtAlpha, 30}, {"NUM", pxtLong, 4}};
  def.BlockKiB = blockKiB;
  return def;
}

std::vector<uint8_t> WordRecord(const std::string& word, const std::string& text, int32_t num) {
  std::vector<uint8_t> r(46, 0);
  std::memcpy(r.data(), word.data(), std::min<size_t>(word.size(), 12));
  std::memcpy(r.data() + 12, text.data(), std::min<size_t>(text.size(), 30));
  // Adding 2^31 inverts the sign bit, and the loop stores the high byte first, so stored bytes
  // sort as the signed numbers do: -1 becomes 7F FF FF FF, 0 becomes 80 00 00 00 and 5 becomes 80
  // 00 00 05.
  uint32_t v = static_cast<uint32_t>(num) + 0x80000000u;
  for (int i = 0; i < 4; ++i) r[42 + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  return r;
}

// Distinct words in ascending byte order: "w00000", "w00001", ...
std::string Word(int i) {
  char buf[16];
  // Zero padding to six digits keeps byte order equal to numeric order up to 999999, which matters
  // because the writer refuses a key below the previous one.
  std::snprintf(buf, sizeof buf, "w%06d", i);
  return buf;
}

std::vector<std::vector<uint8_t>> WordRecords(int count) {
  std::vector<std::vector<uint8_t>> out;
  for (int i = 0; i < count; ++i) out.push_back(WordRecord(Word(i), "text of " + Word(i), i));
  return out;
}

// Answers the first failing result; Finish runs only when every Add succeeded. The caller keeps
// the writer and can ask it for counts and levels.
TResult WriteTable(const std::string& data, const std::string& index, const TPdxTableDef& def,
                   const std::vector<std::vector<uint8_t>>& records, TPdxTableWriter* w) {
  TResult r = w->Create(data, index, def);
  for (size_t i = 0; r == tblOk && i < records.size(); ++i) r = w->Add(records[i].data());
  return r == tblOk ? w->Finish() : r;
}

// The data block in which a prefix search starts, walking the index from block 1
// as the dictionary's search does; 0 when the key sorts below every entry.
int32_t IndexWalk(const std::vector<uint8_t>& px, const std::vector<uint8_t>& paddedKey) {
  const size_t e = U16(px, 0), h = U16(px, 2), p = px.at(5) * 1024u, levels = px.at(32);
  int32_t b = 1;
  for (size_t level = 0; level < levels; ++level) {
    const size_t block = h + (b - 1) * p;
    int16_t last = 0;
    EXPECT_TRUE(ReadI16LE(px, block + 4, &last));
    // last is the offset of the last entry from the first, so the count is last / e + 1: with
    // 18-byte entries a full 1 KiB block has last = 990 and 56 entries.
    size_t lo = 0, hi = last / e + 1;
    auto entry = [&](size_t i) { return &px.at(block + 6 + i * e); };
    // Narrows to the last entry not above the key. An equal entry moves lo to the right, so among
    // equal entries the rightmost one is followed; the tests of key runs below depend on this.
    while (hi - lo > 1) {
      size_t mid = (lo + hi) / 2;
      if (std::memcmp(paddedKey.data(), entry(mid), paddedKey.size()) < 0) hi = mid;
      else lo = mid;
    }
    // Entry 0 is never compared inside the loop, so lo == 0 alone does not tell a key that belongs
    // to it from a key below it.
    if (lo == 0 && std::memcmp(paddedKey.data(), entry(0), paddedKey.size()) < 0) return 0;
    const uint8_t* child = entry(lo) + e - 6;
    // The 6-byte trailer after the key starts with the child block, high byte first with the top
    // bit inverted: 80 03 is block 3, 81 00 is block 256.
    b = ((child[0] ^ 0x80) << 8) | child[1];
  }
  return b;
}

// Records of data block n, as the block header states them.
std::vector<std::vector<uint8_t>> BlockRecords(const std::vector<uint8_t>& db, int32_t n) {
  const size_t rs = U16(db, 0), h = U16(db, 2), p = db.at(5) * 1024u;
  const size_t at = h + (n - 1) * p;
  int16_t last = 0;
  EXPECT_TRUE(ReadI16LE(db, at + 4, &last));
  std::vector<std::vector<uint8_t>> out;
  // last is where the last record starts, not where the data ends, hence the <=; 22 records of 46
  // bytes give 966. A negative value means no records.
  for (int32_t off = 0; last >= 0 && off <= last; off += static_cast<int32_t>(rs))
    out.emplace_back(db.begin() + at + 6 + off, db.begin() + at + 6 + off + rs);
  return out;
}

// Every record in chain order, following the next-block numbers from the first block.
std::vector<std::vector<uint8_t>> ChainRecords(const std::vector<uint8_t>& db) {
  std::vector<std::vector<uint8_t>> out;
  const size_t h = U16(db, 2), p = db.at(5) * 1024u;
  // Block number 0 means no block: the first block names it as predecessor and the last as
  // successor. An empty table has it in both header fields, so the final check holds there too.
  int32_t prev = 0;
  for (int32_t n = U16(db, 14); n != 0; n = U16(db, h + (n - 1) * p)) {
    EXPECT_EQ(U16(db, h + (n - 1) * p + 2), prev);
    auto recs = BlockRecords(db, n);
    out.insert(out.end(), recs.begin(), recs.end());
    prev = n;
  }
  EXPECT_EQ(prev, U16(db, 16));
  return out;
}

}  // namespace

TEST(PdxWriter, HeaderCarriesSignatureSizesCountsAndNames) {
  TScratchDir dir;
  TPdxTableWriter w;
  auto records = WordRecords(100);
  TPdxTableDef def = WordTable(2);
  def.Stamp = 0x12345678;
  ASSERT_EQ(WriteTable(dir / "words.dat", dir / "words.dx", def, records, &w), tblOk);
  auto db = ReadAll(dir / "words.dat");
  EXPECT_EQ(U32(db, 22), 0x12345678u);                         // pair stamp
  EXPECT_EQ(U32(ReadAll(dir / "words.dx"), 22), 0x12345678u);  // the same in the index
  const int perBlock = (2048 - 6) / 46;                        // 44
  const int blocks = (100 + perBlock - 1) / perBlock;
  ASSERT_EQ(db.size(), 2048u + blocks * 2048u);
  EXPECT_EQ(U16(db, 0), 46);       // record size
  EXPECT_EQ(U16(db, 2), 2048);     // header size
  EXPECT_EQ(db[4], 0);             // keyed table
  EXPECT_EQ(db[5], 2);             // block size in KiB
  EXPECT_EQ(U32(db, 6), 100u);     // records
  EXPECT_EQ(U16(db, 12), blocks);  // blocks
  EXPECT_EQ(U16(db, 14), 1);       // first block
  EXPECT_EQ(U16(db, 16), blocks);  // last block
  EXPECT_EQ(U16(db, 33), 3);       // fields
  EXPECT_EQ(U16(db, 35), 1);       // primary-key fields
  EXPECT_EQ(db[57], 0x0C);         // Paradox 7
  EXPECT_EQ(U16(db, 106), 1250);   // code page
  EXPECT_EQ(db[120], pxtAlpha);
  EXPECT_EQ(db[121], 12);
  EXPECT_EQ(db[124], pxtLong);
  EXPECT_EQ(db[125], 4);
  // The field names start after a part that grows by 6 bytes a field: 385 + 18 = 403 here, with
  // the table name at 403 - 261 = 142. Each name ends with a zero byte, so TEXT follows WORD at +
  // 5.
  const size_t names = 385 + 6 * 3;
  EXPECT_STREQ(reinterpret_cast<const char*>(&db[names - 261]), "words.dat");
  EXPECT_STREQ(reinterpret_cast<const char*>(&db[names]), "WORD");
  EXPECT_STREQ(reinterpret_cast<const char*>(&db[names + 5]), "TEXT");
  EXPECT_STREQ(reinterpret_cast<const char*>(&db[names + 10]), "NUM");
  EXPECT_EQ(ChainRecords(db), records);
  EXPECT_EQ(w.RecordCount(), 100);
  EXPECT_EQ(w.BlockCount(), blocks);
}

TEST(PdxWriter, IndexWalkLeadsEveryKeyToTheBlockOfItsRecord) {
  // 1 KiB blocks: 22 records per data block, 56 entries per index block.
  // Sizes chosen for one, two and three index levels.
  struct TCase {
    int Records;
    int Levels;
  };
  // With filled blocks, 30 records take 2 data blocks and one index block; 5000 take 228, whose
  // entries need 5 index blocks under a root; 80000 take 3637, which need 65 index blocks, 2 above
  // them and a root.
  for (TCase c : {TCase{30, 1}, TCase{5000, 2}, TCase{80000, 3}}) {
    SCOPED_TRACE(c.Records);
    TScratchDir dir;
    TPdxTableWriter w;
    auto records = WordRecords(c.Records);
    ASSERT_EQ(WriteTable(dir / "words.dat", dir / "words.dx", WordTable(1), records, &w), tblOk);
    auto db = ReadAll(dir / "words.dat");
    auto px = ReadAll(dir / "words.dx");
    EXPECT_EQ(px[4], 1);  // primary index
    EXPECT_EQ(U16(px, 0), 12 + 6);
    EXPECT_EQ(U16(px, 30), 1);  // root block
    EXPECT_EQ(px[32], c.Levels);
    EXPECT_EQ(w.IndexLevels(), c.Levels);
    for (int i = 0; i < c.Records; i += (i % 97 == 0 ? 1 : 13)) {
      std::vector<uint8_t> key(12, 0);
      std::memcpy(key.data(), Word(i).data(), Word(i).size());
      int32_t b = IndexWalk(px, key);
      // Must stop here on 0: BlockRecords would compute an offset one block before the first.
      ASSERT_GE(b, 1) << Word(i);
      auto block = BlockRecords(db, b);
      auto hit = std::find_if(block.begin(), block.end(), [&](const auto& r) {
        return std::memcmp(r.data(), key.data(), 12) == 0;
      });
      ASSERT_NE(hit, block.end()) << Word(i) << " not in block " << b;
    }
    std::vector<uint8_t> below(12, 0);
    below[0] = 'a';
    EXPECT_EQ(IndexWalk(px, below), 0);
  }
}

TEST(PdxWriter, RunOfEqualKeysStartsTheBlockItSpillsInto) {
  // 22 records per block; "b" repeats 5 times across the first boundary.
  TScratchDir dir;
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 20; ++i) records.push_back(WordRecord("a" + Word(i), "x", i));
  for (int i = 0; i < 5; ++i) records.push_back(WordRecord("b", "part " + std::to_string(i), i));
  for (int i = 0; i < 30; ++i) records.push_back(WordRecord("c" + Word(i), "y", i));
  TPdxTableWriter w;
  ASSERT_EQ(WriteTable(dir / "t.dat", dir / "t.dx", WordTable(1), records, &w), tblOk);
  auto db = ReadAll(dir / "t.dat");
  auto px = ReadAll(dir / "t.dx");
  // Block 1 has room for 22 records, but parts 0 and 1 of "b" placed there would be missed: the
  // walk follows the entry "b" to block 2 and the search reads on from there.
  EXPECT_EQ(BlockRecords(db, 1).size(), 20u);
  auto second = BlockRecords(db, 2);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second[0], records[20]);  // "b", part 0
  std::vector<uint8_t> key(12, 0);
  key[0] = 'b';
  EXPECT_EQ(IndexWalk(px, key), 2);
  EXPECT_EQ(ChainRecords(db), records);  // nothing lost, order kept
}

TEST(PdxWriter, RunLongerThanABlockIsFoundWhereItBegins) {
  // 22 records per block: "same" fills block 2 and part of blocks 3 and 4, then "samf".
  TScratchDir dir;
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 30; ++i) records.push_back(WordRecord("a" + Word(i), "x", i));
  // Blocks 1 and 2 take 22 and 8 of the "a" records. The run then fills blocks 3 and 4 with
  // records 30 to 73 and leaves 74 to 79 for block 5.
  for (int i = 0; i < 50; ++i)
    records.push_back(WordRecord("same", "part " + std::to_string(i), i));
  for (int i = 0; i < 3; ++i) records.push_back(WordRecord("samf", "after", i));
  TPdxTableWriter w;
  ASSERT_EQ(WriteTable(dir / "t.dat", dir / "t.dx", WordTable(1), records, &w), tblOk);
  auto db = ReadAll(dir / "t.dat");
  auto px = ReadAll(dir / "t.dx");
  EXPECT_EQ(BlockRecords(db, 1).size(), 22u);
  EXPECT_EQ(BlockRecords(db, 2).size(), 8u);  // the run starts block 3
  EXPECT_EQ(ChainRecords(db), records);
  std::vector<uint8_t> key(12, 0);
  std::memcpy(key.data(), "same", 4);
  // An entry "same" for block 4 or 5 would win here, as the walk takes the last entry not above
  // the key.
  EXPECT_EQ(IndexWalk(px, key), 3);
  std::memcpy(key.data(), "samf", 4);
  // Block 5 itself begins with "same", yet "samf" has to lead there, so its entry must hold a key
  // above "same".
  EXPECT_EQ(IndexWalk(px, key), 5);
  auto fifth = BlockRecords(db, 5);  // the run's last 6 records, then "samf"
  ASSERT_EQ(fifth.size(), 9u);
  EXPECT_EQ(fifth[0], records[74]);
}

TEST(PdxWriter, EmptyTableHasNoBlocks) {
  TScratchDir dir;
  TPdxTableWriter w;
  ASSERT_EQ(WriteTable(dir / "e.dat", dir / "e.dx", WordTable(), {}, &w), tblOk);
  auto db = ReadAll(dir / "e.dat");
  EXPECT_EQ(db.size(), 2048u);
  EXPECT_EQ(U32(db, 6), 0u);
  EXPECT_EQ(U16(db, 14), 0);
  EXPECT_EQ(U16(db, 16), 0);
  auto px = ReadAll(dir / "e.dx");
  EXPECT_EQ(px.size(), 2048u);
  EXPECT_EQ(px[32], 0);
}

TEST(PdxWriter, RefusesBadInputAndLeavesNoFiles) {
  TScratchDir dir;
  {
    TPdxTableWriter w;
    ASSERT_EQ(w.Create(dir / "o.dat", dir / "o.dx", WordTable()), tblOk);
    auto b = WordRecord("b", "", 0), a = WordRecord("a", "", 0);
    EXPECT_EQ(w.Add(b.data()), tblOk);
    EXPECT_EQ(w.Add(a.data()), tblInvalidIndexDesc);  // below the previous key
  }
  EXPECT_TRUE(fs::is_empty(dir.Path));  // abandoned: nothing left behind

  struct TBad {
    const char* What;
    TPdxTableDef Def;
  };
  TPdxTableDef noFields = WordTable();
  noFields.Fields.clear();
  TPdxTableDef longName = WordTable();
  longName.Fields[0].Name = std::string(26, 'N');
  TPdxTableDef bigBlock = WordTable();
  bigBlock.BlockKiB = 8;
  TPdxTableDef zeroSize = WordTable();
  zeroSize.Fields[1].Size = 0;
  TPdxTableDef wideRecord = WordTable();
  // Each column is within the one-byte size, but together they take 1275 bytes, more than the 1018
  // a 1 KiB block has for records.
  wideRecord.Fields = {{"A", pxtAlpha, 255},
                       {"B", pxtAlpha, 255},
                       {"C", pxtAlpha, 255},
                       {"D", pxtAlpha, 255},
                       {"E", pxtAlpha, 255}};
  for (const TBad& bad :
       {TBad{"no fields", noFields}, TBad{"long name", longName}, TBad{"8 KiB blocks", bigBlock},
        TBad{"zero size", zeroSize}, TBad{"record wider than a block", wideRecord}}) {
    TPdxTableWriter w;
    EXPECT_EQ(w.Create(dir / "x.dat", "", bad.Def), tblInvalidFieldDesc) << bad.What;
  }
  TPdxTableWriter w;
  EXPECT_EQ(w.Create(dir / "missing/x.dat", "", WordTable()), tblCannotOpen);
  // This last writer is still alive, so the folder is empty because the failed Create left
  // nothing, not because a destructor cleaned up.
  EXPECT_TRUE(fs::is_empty(dir.Path));
}

TEST(PdxWriter, HeaderOfAnEmptyFieldListIsRefusedForTableAndIndex) {
  TPdxTableDef def;  // no field ever held
  def.TableName = "x.dat";
  for (uint8_t fileType : {0, 1}) {
    std::vector<uint8_t> header;
    // Called directly rather than through Create, so PdxBuildHeader has to check the list itself,
    // for a table (0) and for an index (1).
    EXPECT_EQ(PdxBuildHeader(def, fileType, 10, 0, 0, 0, 0, &header), tblInvalidFieldDesc)
        << int{fileType};
  }
}

#ifdef VEXA_HAVE_PXLIB
namespace {

struct TPxDoc {
  pxdoc_t* Doc = PX_new2(
      [](pxdoc_t*, int type, const char* msg, void* data) {
        if (type != PX_Warning) static_cast<std::string*>(data)->append(msg).append("\n");
      },
      nullptr, nullptr, nullptr);
  std::string Errors;
  // Members are made in order of declaration, so Errors does not exist yet while PX_new2 runs. The
  // handler keeps its address from here on: the object must not be copied or moved.
  TPxDoc() { Doc->errorhandler_user_data = &Errors; }
  // pxlib keeps a copy of every index key and never frees them.
  void FreeIndexKeys() {
    // A null px_data, before an index is read, is passed over. Call this once at most and before
    // the destructor, since the freed pointers are not cleared.
    auto* entries = static_cast<pxpindex_t*>(Doc->px_data);
    for (int i = 0; entries && i < Doc->px_datalen; ++i) Doc->free(Doc, entries[i].data);
  }
  ~TPxDoc() {
    PX_close(Doc);
    PX_delete(Doc);
  }
};

}  // namespace

TEST(PdxWriterPxlib, TableAndIndexOpenWithEqualValues) {
  struct TCase {
    int Records;
    uint8_t BlockKiB;
    int Levels;
    int Repeats;  // each word this many times: runs of equal keys across blocks
  };
  // 300 records at 88 a block make 4 blocks and one level. In the last case 100 words come 30
  // times each, more than the 22 records of a block, so each run reaches into a second block.
  for (TCase c :
       {TCase{1, 4, 1, 1}, TCase{300, 4, 1, 1}, TCase{5000, 1, 2, 1}, TCase{3000, 1, 2, 30}}) {
    SCOPED_TRACE(c.Records);
    const int count = c.Records;
    TScratchDir dir;
    TPdxTableWriter w;
    std::vector<std::vector<uint8_t>> records;
    // The text and the number still change within a run, so a record moved among equal keys would
    // be noticed below.
    for (int i = 0; i < count; ++i)
      records.push_back(WordRecord(Word(i / c.Repeats), "part " + std::to_string(i), i));
    TPdxTableDef def = WordTable(c.BlockKiB);
    def.Stamp = 0xA5C3E1F7;  // the pair stamp: pxlib reads stamped files alike
    ASSERT_EQ(WriteTable(dir / "words.dat", dir / "words.dx", def, records, &w), tblOk);
    EXPECT_EQ(w.IndexLevels(), c.Levels);

    TPxDoc db;
    ASSERT_EQ(PX_open_file(db.Doc, (dir / "words.dat").c_str()), 0) << db.Errors;
    const pxhead_t* h = db.Doc->px_head;
    EXPECT_EQ(h->px_filetype, pxfFileTypIndexDB);
    EXPECT_EQ(h->px_fileversion, 70);
    EXPECT_EQ(h->px_recordsize, 46);
    EXPECT_EQ(h->px_headersize, 2048);
    EXPECT_EQ(h->px_maxtablesize, c.BlockKiB);
    EXPECT_EQ(h->px_numrecords, count);
    EXPECT_EQ(static_cast<int>(h->px_fileblocks), w.BlockCount());
    EXPECT_EQ(h->px_firstblock, 1u);
    EXPECT_EQ(static_cast<int>(h->px_lastblock), w.BlockCount());
    EXPECT_EQ(h->px_primarykeyfields, 1);
    EXPECT_EQ(h->px_doscodepage, 1250);
    EXPECT_EQ(h->px_sortorder, 0);
    EXPECT_STREQ(h->px_tablename, "words.dat");
    ASSERT_EQ(PX_get_num_fields(db.Doc), 3);
    def = WordTable();
    for (int i = 0; i < 3; ++i) {
      pxfield_t* f = PX_get_field(db.Doc, i);
      EXPECT_STREQ(f->px_fname, def.Fields[i].Name.c_str());
      EXPECT_EQ(f->px_ftype, static_cast<char>(def.Fields[i].Type));
      EXPECT_EQ(f->px_flen, def.Fields[i].Size);
    }
    std::vector<char> buf(46);
    for (int i = 0; i < count; ++i) {
      ASSERT_NE(PX_get_record(db.Doc, i, buf.data()), nullptr) << i;
      // PX_get_record gives the stored bytes undecoded, so the comparison covers the zero padding
      // and the inverted sign bit too.
      ASSERT_EQ(std::memcmp(buf.data(), records[i].data(), 46), 0) << i;
    }

    TPxDoc index;
    ASSERT_EQ(PX_open_file(index.Doc, (dir / "words.dx").c_str()), 0) << index.Errors;
    EXPECT_EQ(index.Doc->px_head->px_filetype, pxfFileTypPrimIndex);
    EXPECT_EQ(index.Doc->px_head->px_indexroot, 1);
    EXPECT_EQ(index.Doc->px_head->px_numindexlevels, w.IndexLevels());
    ASSERT_EQ(PX_read_primary_index(index.Doc), 0) << index.Errors;
    void* builtIndex = db.Doc->px_indexdata;  // replaced, not freed, by pxlib
    EXPECT_EQ(PX_add_primary_index(db.Doc, index.Doc), 0) << db.Errors;
    // Freed only when the pointer changed: after a refused call the document still uses the old
    // index, and freeing it would leave the pointer dangling.
    if (db.Doc->px_indexdata != builtIndex) db.Doc->free(db.Doc, builtIndex);
    index.FreeIndexKeys();
    EXPECT_EQ(db.Errors, "");
  }
}
#endif
