// Memo files beside Paradox and dBASE tables, built byte by byte in the test:
// the memo a reference leads to, every damaged reference and memo file refused
// with a message naming the file, memos written through TblPutMemo read back, and
// memos read in storage order reading each stretch of the memo file once.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/memo.h"
#include "engine/table_builder.h"
#include "engine/tbl.h"

namespace {

using tb::TByteImage;
using tb::TByteVec;

// Paradox blocks start at multiples of this size, so the three blocks after the header begin at
// 0x1000, 0x2000 and 0x3000.
constexpr size_t kChunk = 4096;

// ---- Paradox ---------------------------------------------------------------------------

// The 10-byte reference at the end of a memo field.
TByteVec Reference(uint32_t offsetIndex, uint32_t length, uint16_t mod = 1) {
  // offsetIndex packs two values: the low byte is the entry index and the upper bits are the
  // block's offset. 0x2001 means entry 1 of the block at 0x2000, and 0x10FF means the block at
  // 0x1000 with index FF, which marks a block holding a single memo.
  TByteImage r;
  r.Put32(0, offsetIndex);
  r.Put32(4, length);
  r.Put16(8, mod);
  return r.bytes;
}

// Both texts are longer than the ten leading bytes a record holds (53 and 13 characters), so a
// correct answer can only come from the memo file.
const std::string kSingle = "a memo of its own block, longer than the leading part";
const std::string kSmall = "sub-allocated";

// Header block; a single-blob block at 4096; a sub-allocated block at 8192 with
// kSmall in entry 1 (entry 0 unused, entry 2 pointing into the entry area,
// entry 3 claiming more than the block); a free block at 12288.
TByteVec MemoFile() {
  TByteImage f;
  f.Put8(0, 0);
  f.Put16(1, 1);
  f.Reserve(kChunk);
  // A type 2 block has its memo length at byte 3 and the memo itself from byte 9. The length is
  // stored here as well as in the reference, and the two have to agree.
  f.Put8(kChunk, 2);
  f.Put16(kChunk + 1, 1);
  f.Put32(kChunk + 3, static_cast<uint32_t>(kSingle.size()));
  f.Put16(kChunk + 7, 1);
  f.PutText(kChunk + 9, kSingle);
  const size_t sub = 2 * kChunk;
  f.Put8(sub, 3);
  f.Put16(sub + 1, 1);
  // Entries are 5 bytes each and follow a 12-byte block header, so entry n starts at 12 + 5n and
  // entry 1 at byte 17.
  const size_t entry1 = sub + 12 + 5;
  // Entry offsets count 16-byte units: 0x20 * 16 = 512. The length is split into a count of units
  // at byte 1 and the bytes used in the last unit at byte 4, so 1 and 13 give the 13 bytes of
  // kSmall.
  f.Put8(entry1, 0x20);  // at byte 512 of the block
  f.Put8(entry1 + 1, 1);
  f.Put8(entry1 + 4, static_cast<uint8_t>(kSmall.size()));
  f.PutText(sub + 0x200, kSmall);
  // 1 * 16 = 16 lies among the entries themselves. The length is (2 - 1) * 16 + 5 = 21, the same
  // as in the reference that uses it, so only the offset can be the reason for refusal.
  f.Put8(sub + 12 + 10, 0x01);  // entry 2: inside the entry area
  f.Put8(sub + 12 + 11, 2);
  f.Put8(sub + 12 + 14, 5);
  // 0xFF * 16 = 4080, and a length of 16 + 4 = 20 ends at 4100, four bytes beyond the 4096 of the
  // block. Its reference also states 20, so the length comparison alone would let it through.
  f.Put8(sub + 12 + 15, 0xFF);  // entry 3: runs past the block's end
  f.Put8(sub + 12 + 16, 2);
  f.Put8(sub + 12 + 19, 4);
  f.Put8(3 * kChunk, 4);
  f.Put16(3 * kChunk + 1, 1);
  f.Reserve(4 * kChunk);
  return f.bytes;
}

// Content and Blank are compared for refused references too, so a refusal has to leave the content
// empty and the blank flag at zero.
struct TPdxCase {
  const char* Name;
  TByteVec Stored;  // the memo field's 20 bytes
  TResult Code;
  std::string Content;
  bool Blank = false;
};

// Ten bytes of leading text and the ten-byte reference make up the 20 stored bytes. A longer lead
// such as kSingle contributes only its first ten characters.
TByteVec Field(std::string_view lead, const TByteVec& ref) {
  TByteVec f = tb::Padded(lead, 10, 0);
  f.insert(f.end(), ref.begin(), ref.end());
  return f;
}

// Other tests pick rows by index, 1 for the memo kept in the record and 2 for the single-blob
// block, so new rows belong after those two.
std::vector<TPdxCase> PdxCases() {
  const auto single = static_cast<uint32_t>(kSingle.size());
  const auto small = static_cast<uint32_t>(kSmall.size());
  // Each refused row spoils one thing. 0x11FF gives offset 0x1100, which is no multiple of 4096;
  // 0x100FF gives 0x10000, beyond the 16384 bytes of the file; index 0x40 is 64, one more than the
  // last entry, 63. The length 11 used for the header and free blocks is one more than the leading
  // part holds, so the record alone cannot answer.
  return {
      {"blank", Field("", Reference(0, 0)), tblOk, "", true},
      {"kept in the record", Field("short", Reference(0, 5)), tblOk, "short"},
      {"single-blob block", Field(kSingle, Reference(0x10FF, single)), tblOk, kSingle},
      {"sub-allocated block", Field(kSmall, Reference(0x2001, small)), tblOk, kSmall},
      {"single block, index not FF", Field("", Reference(0x1000, single)), tblInvalidFile, ""},
      {"single block, other length", Field("", Reference(0x10FF, single + 1)), tblInvalidFile, ""},
      {"past the end of the file", Field("", Reference(0x100FF, single)), tblInvalidFile, ""},
      {"far past the end", Field("", Reference(0xFFFFFFFF, 0xFFFFFFFF)), tblInvalidFile, ""},
      {"not a block start", Field("", Reference(0x11FF, single)), tblInvalidFile, ""},
      {"the header block", Field("", Reference(0x00FF, 11)), tblInvalidFile, ""},
      {"a free block", Field("", Reference(0x30FF, 11)), tblInvalidFile, ""},
      {"entry past 64", Field("", Reference(0x2040, small)), tblInvalidFile, ""},
      {"unused entry", Field("", Reference(0x2000, small)), tblInvalidFile, ""},
      {"entry inside the entry area", Field("", Reference(0x2002, 21)), tblInvalidFile, ""},
      {"entry past the block", Field("", Reference(0x2003, 20)), tblInvalidFile, ""},
      {"sub-allocated, other length", Field("", Reference(0x2001, small + 1)), tblInvalidFile, ""},
  };
}

class MemoFiles : public ::testing::Test {
 protected:
  // A Paradox table NAME.DB with one memo field of 20 bytes of kind type and one
  // record per stored field; its memo file NAME.MB when mb is not empty.
  std::string PdxTable(const std::vector<TByteVec>& fields, const TByteVec& mb,
                       uint8_t type = tb::pxMemo, const std::string& mbName = "t.MB") {
    // The table is written as t.DB whatever the memo file is called, so a second call in one test
    // replaces the first table.
    tb::TPxBuilder b(0x0C, 2);
    b.Field("Id", tb::pxShort, 2).Field("Note", type, 20);
    int16_t id = 1;
    for (const TByteVec& f : fields) b.Record(tb::Join({tb::PdxShort(id++), f}));
    // An empty mb writes no memo file at all, which is how a test gets a table whose memo file is
    // absent.
    if (!mb.empty()) dir.Write(mbName, mb);
    return dir.Write("t.DB", b.Build());
  }

  // Reads field 2 of every record; returns (code, content, blank, detail) per record.
  struct TRead {
    TResult Code;
    std::string Content;
    bool Blank;
    std::string Detail;
  };
  // Walks the table even when the memo file cannot be opened, because several tests need the
  // records read in exactly that state. The result of TblOpenMemo is therefore handed to the
  // caller and not checked here.
  std::vector<TRead> ReadAll(const std::string& path, TResult* opened = nullptr,
                             std::string* openDetail = nullptr) {
    THandlePtr h;
    EXPECT_EQ(TblOpen(path, true, false, h), tblOk);
    // One string serves all the calls below, so a Detail is meaningful only beside a Code that
    // reports a failure.
    std::string detail;
    const TResult o = TblOpenMemo(h.get(), path, false, &detail);
    if (opened) *opened = o;
    if (openDetail) *openDetail = detail;
    std::vector<TRead> out;
    std::vector<uint8_t> image(h->DataSize);
    TblFirst(h.get());
    // The loop ends on the first code other than tblOk, whether that is the end of the table or an
    // error. Callers check the number of records before indexing the result.
    while (TblNext(h.get(), image.data(), nullptr) == tblOk) {
      std::vector<uint8_t> content;
      uint8_t blank = 0;
      // Field numbers count from 1, so 2 is the memo field. A refused memo is recorded like any
      // other answer and the walk goes on to the next record.
      const TResult r = TblGetMemo(h.get(), 2, image.data(), &content, &blank, &detail);
      out.push_back({r, std::string(content.begin(), content.end()), blank != 0, detail});
    }
    TblClose(h);
    return out;
  }

  tb::TTempDir dir;
};

// All references sit in one table, one per record, so record i answers for case i. This also shows
// that a damaged reference does not spoil the reading of the records after it.
TEST_F(MemoFiles, ParadoxReferencesLeadToTheirMemoOrAreRefused) {
  const auto cases = PdxCases();
  std::vector<TByteVec> fields;
  for (const auto& c : cases) fields.push_back(c.Stored);
  const auto read = ReadAll(PdxTable(fields, MemoFile()));
  ASSERT_EQ(read.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(read[i].Code, cases[i].Code) << read[i].Detail;
    EXPECT_EQ(read[i].Content, cases[i].Content);
    EXPECT_EQ(read[i].Blank, cases[i].Blank);
    if (cases[i].Code != tblOk) {
      EXPECT_NE(read[i].Detail.find("memo file t.MB: "), std::string::npos);
    }
  }
}

// The first record has its five characters in the leading part and reads normally. The second
// needs a block, so it alone reports tblFileNotFound.
TEST_F(MemoFiles, AMissingParadoxMemoFileStillServesWhatTheRecordKeeps) {
  const auto cases = PdxCases();
  TResult opened = tblOk;
  std::string detail;
  const auto read = ReadAll(PdxTable({cases[1].Stored, cases[2].Stored}, {}), &opened, &detail);
  EXPECT_EQ(opened, tblFileNotFound);
  EXPECT_NE(detail.find("t.MB"), std::string::npos) << detail;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].Code, tblOk);
  EXPECT_EQ(read[0].Content, "short");
  EXPECT_EQ(read[1].Code, tblFileNotFound);
  EXPECT_EQ(read[1].Content, "");
}

TEST_F(MemoFiles, TheMemoFileIsFoundInAnyCaseOfItsExtension) {
  const auto cases = PdxCases();
  // A directory of its own for each spelling ensures that only one candidate memo file lies beside
  // the table.
  for (const char* name : {"t.mb", "t.Mb"}) {
    tb::TTempDir d;
    tb::TPxBuilder b(0x0C, 2);
    b.Field("Id", tb::pxShort, 2).Field("Note", tb::pxMemo, 20);
    b.Record(tb::Join({tb::PdxShort(1), cases[2].Stored}));
    d.Write(name, MemoFile());
    const std::string path = d.Write("t.DB", b.Build());
    THandlePtr h;
    ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
    EXPECT_EQ(TblOpenMemo(h.get(), path, false, nullptr), tblOk) << name;
    // The path has to carry the spelling found on disk, not one put together from the table's
    // name.
    EXPECT_EQ(h->Memo.Path, d.PathOf(name));
    EXPECT_EQ(h->Memo.BlockSize, 4096);
    TblClose(h);
  }
}

TEST_F(MemoFiles, AGraphicInABlockIsHandedOutWithoutItsPrefix) {
  TByteVec mb = MemoFile();
  const std::string image = "GIF89a and the picture";
  TByteImage f;
  f.bytes = mb;
  // A graphic in a block starts with an 8-byte prefix whose last four bytes repeat the picture's
  // size. The 22-byte picture is therefore stored with length 30, in the block and in the
  // reference alike, and begins at byte 9 + 8 = 17 of the block.
  f.Put32(kChunk + 3, static_cast<uint32_t>(image.size() + 8));
  f.Put32(kChunk + 9, 0x01000001);
  f.Put32(kChunk + 13, static_cast<uint32_t>(image.size()));
  f.PutText(kChunk + 17, image);
  const auto read = ReadAll(
      PdxTable({Field("", Reference(0x10FF, uint32_t(image.size() + 8)))}, f.bytes, tb::pxGraphic));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Code, tblOk) << read[0].Detail;
  EXPECT_EQ(read[0].Content, image);
}

// TblGetField hands out the leading part and the reference unresolved even with the memo file
// open; following the reference is left to TblGetMemo, which in turn refuses field 1 because it is
// not a memo.
TEST_F(MemoFiles, TheStoredBytesStayWhatTblGetFieldHandsOut) {
  const auto cases = PdxCases();
  const std::string path = PdxTable({cases[2].Stored}, MemoFile());
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
  ASSERT_EQ(TblOpenMemo(h.get(), path, false, nullptr), tblOk);
  std::vector<uint8_t> image(h->DataSize), value(h->Fields[1].ValueSize + 1);
  TblFirst(h.get());
  ASSERT_EQ(TblNext(h.get(), image.data(), nullptr), tblOk);
  uint8_t blank = 1;
  ASSERT_EQ(TblGetField(h.get(), 2, image.data(), value.data(), &blank), tblOk);
  EXPECT_EQ(TByteVec(value.begin(), value.begin() + 20), cases[2].Stored);
  std::vector<uint8_t> content;
  EXPECT_EQ(TblGetMemo(h.get(), 1, image.data(), &content, &blank, nullptr), tblInvalidFieldDesc);
  TblClose(h);
}

// ---- dBASE -----------------------------------------------------------------------------

// A dBASE IV memo block: its 8-byte header and the text.
TByteVec Db4Memo(const std::string& text, uint32_t statedLength = 0) {
  // The length at byte 4 includes the 8 header bytes, so "old" is stored as 11. A nonzero
  // statedLength replaces it to build a damaged block; 0 stands for the true length.
  TByteImage b;
  b.Put8(0, 0xFF);
  b.Put8(1, 0xFF);
  b.Put8(2, 0x08);
  b.Put32(4, statedLength ? statedLength : static_cast<uint32_t>(text.size() + 8));
  b.PutText(8, text);
  return b.bytes;
}

struct TDbfCase {
  const char* Name;
  std::string Reference;  // the 10 characters of the field
  TResult Code;
  std::string Content;
  bool Blank = false;
};

class DBaseMemoFiles : public MemoFiles {
 protected:
  // memoName: "t.dbt", or "t.fpt" for the FoxPro versions.
  std::string DbfTable(uint8_t version, const std::vector<TDbfCase>& cases, const TByteVec& dbt,
                       const std::string& memoName = "t.dbt") {
    tb::TDbfBuilder b(version);
    b.Field("NAME", 'C', 4).Field("NOTE", 'M', 10);
    for (const auto& c : cases) b.RawRecord(tb::Join({tb::Bytes(" ab  "), tb::Bytes(c.Reference)}));
    dir.Write(memoName, dbt);
    return dir.Write("t.dbf", b.Build());
  }
  void Check(const std::string& path, const std::vector<TDbfCase>& cases,
             const std::string& memoName = "t.dbt") {
    const auto read = ReadAll(path);
    ASSERT_EQ(read.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].Name);
      EXPECT_EQ(read[i].Code, cases[i].Code) << read[i].Detail;
      EXPECT_EQ(read[i].Content, cases[i].Content);
      EXPECT_EQ(read[i].Blank, cases[i].Blank);
      if (cases[i].Code != tblOk) {
        EXPECT_NE(read[i].Detail.find(memoName), std::string::npos);
      }
    }
  }
};

// Blocks are 512 bytes, so references 1, 2 and 4 lead to offsets 512, 1024 and 2048. The 600
// characters from 1024 run past 1536, which shows that a memo is read on across block borders
// until 1A or the end of the file.
TEST_F(DBaseMemoFiles, DBase3MemosEndAtTheFirst1A) {
  TByteImage f;
  f.Put32(0, 4);
  f.PutText(512, "first memo\r\nline two\x1A\x1A");
  f.PutText(1024, std::string(600, 'x') + "\x1A");  // over two blocks
  f.PutText(2048, "\x8F\xE0\xA8 no end mark");       // OEM text up to the end of the file
  // Block 0 is the file's header, so a reference of zero means no memo, just like blanks. Blanks
  // around the digits are accepted, blanks between them are not, and 9999999999 does not fit in 32
  // bits.
  const std::vector<TDbfCase> cases = {
      {"blank", "          ", tblOk, "", true},
      {"zero", "         0", tblOk, "", true},
      {"block 1", "         1", tblOk, "first memo\r\nline two"},
      {"two blocks", "         2", tblOk, std::string(600, 'x')},
      {"up to the end of the file, translated", "         4", tblOk, "\xCF\xF0\xE8 no end mark"},
      {"past the end", "        99", tblInvalidFile, ""},
      {"not a number", "      1x  ", tblInvalidFile, ""},
      {"left-aligned", "1         ", tblOk, "first memo\r\nline two"},
      {"blank inside", "    1   2 ", tblInvalidFile, ""},
      {"too large", "9999999999", tblInvalidFile, ""},
  };
  Check(DbfTable(0x83, cases, f.bytes), cases);
}

TEST_F(DBaseMemoFiles, DBase4MemosTakeTheirLengthFromTheirOwnHeader) {
  TByteImage f;
  f.Put32(0, 6);
  // The block size is read from byte 20 of the header, so references 1 to 5 lead to offsets 256 to
  // 1280 here and not to multiples of 512.
  f.Put16(20, 256);  // blocks of 256 bytes
  f.PutBytes(256, Db4Memo("First memo\r\n"));
  // The literal is split because a hex escape takes in all hex digits that follow, and the "af" of
  // "after" would become part of it.
  f.PutBytes(512, Db4Memo("x\x1A" "after 1A"));
  f.PutBytes(768, Db4Memo("runs past", 5000));
  // A stated length of 3 is less than the 8 header bytes it has to include; subtracting them would
  // leave a negative text length.
  f.PutBytes(1024, Db4Memo("short", 3));
  f.PutText(1280, "plain text\x1A");
  const std::vector<TDbfCase> cases = {
      {"block 1", "         1", tblOk, "First memo\r\n"},
      {"1A inside", "         2", tblOk, "x\x1A" "after 1A"},
      {"length past the end", "         3", tblInvalidFile, ""},
      {"length below its header", "         4", tblInvalidFile, ""},
      {"no memo header: up to 1A", "         5", tblOk, "plain text"},
  };
  Check(DbfTable(0x8B, cases, f.bytes), cases);
}

TEST_F(DBaseMemoFiles, ADamagedBlockSizeRefusesTheMemoFileNotTheTable) {
  TByteImage f;
  f.Put16(20, 7);
  f.Reserve(1024);
  // Only the stored reference of this row is used. Its expected code is not compared, since the
  // read below fails.
  const std::string path = DbfTable(0x8B, {{"block 1", "         1", tblOk, ""}}, f.bytes);
  TResult opened = tblOk;
  std::string detail;
  const auto read = ReadAll(path, &opened, &detail);
  EXPECT_EQ(opened, tblInvalidFile);
  EXPECT_NE(detail.find("t.dbt"), std::string::npos) << detail;
  ASSERT_EQ(read.size(), 1u);
  // The refused file is not kept open, so reading the memo answers as if there were none, while
  // the record itself is still served.
  EXPECT_EQ(read[0].Code, tblFileNotFound);
}

// ---- FoxPro (.fpt) ---------------------------------------------------------------------

// A FoxPro memo file's header: the next free block and the block size, big-endian.
TByteImage FptHeader(uint32_t nextFree, uint16_t blockSize) {
  TByteImage f;
  for (int i = 0; i < 4; ++i) f.Put8(i, static_cast<uint8_t>(nextFree >> (24 - 8 * i)));
  f.Put8(6, static_cast<uint8_t>(blockSize >> 8));
  f.Put8(7, static_cast<uint8_t>(blockSize));
  f.Reserve(512);
  return f;
}

// A FoxPro memo: its big-endian type and length, then the bytes.
TByteVec FptMemo(uint32_t type, const std::string& text, int64_t statedLength = -1) {
  const uint32_t length = statedLength < 0 ? static_cast<uint32_t>(text.size())
                                           : static_cast<uint32_t>(statedLength);
  TByteImage b;
  for (int i = 0; i < 4; ++i) b.Put8(i, static_cast<uint8_t>(type >> (24 - 8 * i)));
  for (int i = 0; i < 4; ++i) b.Put8(4 + i, static_cast<uint8_t>(length >> (24 - 8 * i)));
  b.PutText(8, text);
  b.Reserve(8);
  return b.bytes;
}

TEST_F(DBaseMemoFiles, FoxProMemosTakeTheirLengthFromTheirBigEndianHeader) {
  TByteImage f = FptHeader(12, 64);
  f.PutBytes(512, FptMemo(1, "First memo\r\n\x8F"));  // text is not translated
  f.PutBytes(576, FptMemo(2, std::string("\0\1ole", 5)));
  f.PutBytes(640, FptMemo(1, "runs past", 5000));
  f.PutBytes(704, FptMemo(1, ""));
  f.PutBytes(768, FptMemo(1, "lasts to the end"));
  const std::vector<TDbfCase> cases = {
      {"blank", "          ", tblOk, "", true},
      {"block 8", "         8", tblOk, "First memo\r\n\x8F"},
      {"bytes", "         9", tblOk, std::string("\0\1ole", 5)},
      {"length past the end", "        10", tblInvalidFile, ""},
      {"empty memo", "        11", tblOk, ""},
      {"up to the last byte", "        12", tblOk, "lasts to the end"},
      {"past the end", "        99", tblInvalidFile, ""},
  };
  Check(DbfTable(0xF5, cases, f.bytes, "t.fpt"), cases, "t.fpt");
}

TEST_F(DBaseMemoFiles, AFoxProBlockSizeOfZeroRefusesTheMemoFileNotTheTable) {
  const std::string path =
      DbfTable(0xF5, {{"block 1", "         1", tblOk, ""}}, FptHeader(8, 0).bytes, "t.fpt");
  TResult opened = tblOk;
  std::string detail;
  const auto read = ReadAll(path, &opened, &detail);
  EXPECT_EQ(opened, tblInvalidFile);
  EXPECT_NE(detail.find("t.fpt"), std::string::npos) << detail;
  EXPECT_NE(detail.find("block size of 0"), std::string::npos) << detail;
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Code, tblFileNotFound);
}

// ---- Writing -----------------------------------------------------------------------------

// Puts content as the memo of field 2 of record 1 and writes the record; returns the result.
TResult PutFirst(const std::string& path, const std::string& content, std::string* detail) {
  // Record 1 is read before the change so that its other fields go back to the table unaltered.
  THandlePtr h;
  EXPECT_EQ(TblOpen(path, false, true, h), tblOk);
  if (TResult r = TblOpenMemo(h.get(), path, true, detail)) return r;
  std::vector<uint8_t> image(h->DataSize);
  TblFirst(h.get());
  EXPECT_EQ(TblNext(h.get(), image.data(), nullptr), tblOk);
  // TblPutMemo stores the memo and puts the new reference into the record image only. Without
  // TblWriteRecord after it the table would still point to the old memo. A refused memo skips that
  // step and leaves the record as it was.
  TResult r = TblPutMemo(h.get(), 2, image.data(), tb::Bytes(content), detail);
  if (r == tblOk) r = TblWriteRecord(h.get(), image.data());
  TblClose(h);
  return r;
}

TEST_F(MemoFiles, ParadoxMemosWrittenReadBack) {
  const std::string path = PdxTable({PdxCases()[2].Stored}, MemoFile());
  // The texts go one after another into the same record, so each replaces the memo before it. Ten
  // bytes just fill the leading part, 4096 - 9 = 4087 bytes just fill one block behind its 9-byte
  // header, 5004 bytes need more than one block, and the empty text has to turn the field blank.
  for (const std::string& text :
       {std::string("short"), std::string(5000, 'm') + " end", std::string("ten bytes!"),
        std::string(4096 - 9, 'q'), std::string()}) {
    std::string detail;
    ASSERT_EQ(PutFirst(path, text, &detail), tblOk) << detail;
    const auto read = ReadAll(path);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Code, tblOk) << read[0].Detail;
    EXPECT_EQ(read[0].Content, text);
    EXPECT_EQ(read[0].Blank, text.empty());
  }
}

// Starts from a blank field. Comparing the whole content shows that a prefix stored with the
// picture does not come back with it.
TEST_F(MemoFiles, ParadoxGraphicsWrittenReadBack) {
  const std::string path = PdxTable({Field("", Reference(0, 0))}, MemoFile(), tb::pxGraphic);
  for (const std::string& image : {std::string("BM tiny"), std::string(300, 'g')}) {
    std::string detail;
    ASSERT_EQ(PutFirst(path, image, &detail), tblOk) << detail;
    const auto read = ReadAll(path);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Content, image) << read[0].Detail;
  }
}

TEST_F(DBaseMemoFiles, DBaseMemosWrittenReadBack) {
  for (uint8_t version : {uint8_t{0x83}, uint8_t{0x8B}}) {
    SCOPED_TRACE(version);
    tb::TTempDir d;
    tb::TDbfBuilder b(version);
    b.Field("NAME", 'C', 4).Field("NOTE", 'M', 10);
    b.Record({"ab", "1"});
    TByteImage f;
    // 2 is the next free block: the old memo occupies block 1 and the file ends at 1024, where
    // block 2 would start. The block size at byte 20 stays zero, and the dBASE IV file has to open
    // nevertheless.
    f.Put32(0, 2);
    f.PutText(512, version == 0x83 ? "old\x1A\x1A" : "");
    if (version == 0x8B) f.PutBytes(512, Db4Memo("old"));
    f.Reserve(1024);
    // The extension is in upper case beside a lower-case t.dbf, so the memo file has to be found
    // regardless of case.
    d.Write("t.DBT", f.bytes);
    const std::string path = d.Write("t.dbf", b.Build());
    // Cyrillic in the ANSI code page: stored in the OEM one, read back translated.
    for (const std::string& text : {std::string("\xCF\xF0\xE8\xE2\xE5\xF2 memo"),
                                    std::string(1500, 'w'), std::string()}) {
      std::string detail;
      ASSERT_EQ(PutFirst(path, text, &detail), tblOk) << detail;
      THandlePtr h;
      ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
      ASSERT_EQ(TblOpenMemo(h.get(), path, false, nullptr), tblOk);
      std::vector<uint8_t> image(h->DataSize), content;
      uint8_t blank = 0;
      TblFirst(h.get());
      ASSERT_EQ(TblNext(h.get(), image.data(), nullptr), tblOk);
      EXPECT_EQ(TblGetMemo(h.get(), 2, image.data(), &content, &blank, nullptr), tblOk);
      EXPECT_EQ(std::string(content.begin(), content.end()), text);
      EXPECT_EQ(blank != 0, text.empty());
      TblClose(h);
    }
  }
}

TEST_F(DBaseMemoFiles, FoxProMemosWrittenReadBackBehindTheStatedNextFreeBlock) {
  tb::TDbfBuilder b(0xF5);
  b.Field("NAME", 'C', 4).Field("NOTE", 'M', 10);
  b.Record({"ab", "8"});
  TByteImage f = FptHeader(20, 64);  // blocks up to 19 are taken, though the file ends before
  f.PutBytes(512, FptMemo(1, "old"));
  dir.Write("t.FPT", f.bytes);
  const std::string path = dir.Write("t.dbf", b.Build());
  const std::string text = "\xE9t\xE9 " + std::string(100, 'w');  // stored as given
  std::string detail;
  ASSERT_EQ(PutFirst(path, text, &detail), tblOk) << detail;
  const TByteVec fpt = tb::ReadFile(dir.PathOf("t.FPT"));
  ASSERT_EQ(fpt.size(), 20u * 64 + 128);  // two blocks at block 20
  EXPECT_EQ(TByteVec(fpt.begin(), fpt.begin() + 4), (TByteVec{0, 0, 0, 22}));
  EXPECT_EQ(TByteVec(fpt.begin() + 1280, fpt.begin() + 1288), (TByteVec{0, 0, 0, 1, 0, 0, 0, 104}));
  const auto read = ReadAll(path);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Code, tblOk) << read[0].Detail;
  EXPECT_EQ(read[0].Content, text);
}

// Reading ends a dBASE III memo at its first 1A, so a text containing that byte would lose
// everything after it. It is refused instead.
TEST_F(DBaseMemoFiles, ADBase3MemoCannotHoldItsEndMark) {
  tb::TDbfBuilder b(0x83);
  b.Field("NAME", 'C', 4).Field("NOTE", 'M', 10);
  b.Record({"ab", ""});
  dir.Write("t.dbt", TByteVec(512, 0));
  const std::string path = dir.Write("t.dbf", b.Build());
  std::string detail;
  EXPECT_EQ(PutFirst(path, "a\x1A" "b", &detail), tblInvalidFile);
  EXPECT_NE(detail.find("1A"), std::string::npos) << detail;
  // The size is still that of the bare header, so the refusal came before anything was appended to
  // the memo file.
  EXPECT_EQ(tb::ReadFile(dir.PathOf("t.dbt")).size(), 512u);
}

// ---- Reading in storage order ---------------------------------------------------------------

// The read system calls this process has made so far (Linux counts them).
// A count of this process's from /proc/self/io: "syscr:" read calls, "rchar:" bytes read.
int64_t ProcessIo(const std::string& which) {
  std::ifstream io("/proc/self/io");
  std::string name;
  int64_t value = -1;
  while (io >> name >> value)
    if (name == which) return value;
  return -1;
}
int64_t ReadCalls() { return ProcessIo("syscr:"); }

// Memos longer than the field's 10-byte lead, so that they lie in the memo file.
std::string SubMemo(int n) { return "sub-allocated " + std::to_string(n); }
std::string LongMemo(int n) {
  return "the memo of record " + std::to_string(n) + ", past the lead";
}

// A memo file of 40 single-blob blocks, then a sub-allocated block of 64 memos,
// and the fields referring to them in that order.
TByteVec ManyMemos(std::vector<TByteVec>* fields) {
  TByteImage f;
  f.Put8(0, 0);
  f.Put16(1, 1);
  f.Reserve(kChunk);
  for (int i = 0; i < 40; ++i) {
    const size_t at = kChunk * (1 + i);
    const std::string memo = LongMemo(i);
    f.Put8(at, 2);
    f.Put16(at + 1, 1);
    f.Put32(at + 3, static_cast<uint32_t>(memo.size()));
    f.PutText(at + 9, memo);
    f.Reserve(at + kChunk);
    fields->push_back(
        Field("", Reference(static_cast<uint32_t>(at) | 0xFF, static_cast<uint32_t>(memo.size()))));
  }
  const size_t sub = kChunk * 41;
  f.Put8(sub, 3);
  f.Put16(sub + 1, 1);
  for (int i = 0; i < 64; ++i) {
    const std::string memo = SubMemo(i);
    const size_t entry = sub + 12 + 5 * i, start = 0x150 + 32 * i;
    f.Put8(entry, static_cast<uint8_t>(start / 16));
    f.Put8(entry + 1, static_cast<uint8_t>(memo.size() / 16 + 1));
    f.Put8(entry + 4, static_cast<uint8_t>(memo.size() % 16));
    f.PutText(sub + start, memo);
    fields->push_back(Field("", Reference(static_cast<uint32_t>(sub) | static_cast<uint32_t>(i),
                                          static_cast<uint32_t>(memo.size()))));
  }
  f.Reserve(sub + kChunk);
  return f.bytes;
}

// The table of ManyMemos, opened with its memo file, and its records in storage order.
class ManyMemoFiles : public MemoFiles {
 protected:
  void SetUp() override {
    MemoFiles::SetUp();
    mb = ManyMemos(&fields);
    const std::string path = PdxTable(fields, mb);
    ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
    ASSERT_EQ(TblOpenMemo(h.get(), path, false, nullptr), tblOk);
    std::vector<uint8_t> image(h->DataSize);
    TblFirst(h.get());
    while (TblNext(h.get(), image.data(), nullptr) == tblOk) images.push_back(image);
  }
  // Reads the memo of the i-th record in storage order and checks it.
  void ExpectMemo(size_t i) {
    std::vector<uint8_t> content;
    uint8_t blank = 0;
    std::string detail;
    ASSERT_EQ(TblGetMemo(h.get(), 2, images[i].data(), &content, &blank, &detail), tblOk) << detail;
    const std::string want =
        i < 40 ? LongMemo(static_cast<int>(i)) : SubMemo(static_cast<int>(i) - 40);
    EXPECT_EQ(std::string(content.begin(), content.end()), want) << i;
  }
  // Every seventh record, backwards: out of storage order, as search hits are read.
  std::vector<size_t> EverySeventhBackwards() const {
    std::vector<size_t> order;
    for (size_t i = images.size(); i >= 7; i -= 7) order.push_back(i - 1);
    return order;
  }
  std::vector<TByteVec> fields;
  TByteVec mb;
  THandlePtr h;
  std::vector<std::vector<uint8_t>> images;
};

TEST_F(ManyMemoFiles, MemosReadInStorageOrderReadEachStretchOfTheMemoFileOnce) {
  ASSERT_EQ(images.size(), fields.size());
  const int64_t first = ReadCalls(), before = ReadCalls();
  if (first < 0) GTEST_SKIP() << "/proc/self/io does not count read calls here";
  const int64_t ownReads = before - first;  // what reading /proc/self/io costs
  for (size_t i = 0; i < images.size(); ++i) ExpectMemo(i);
  EXPECT_LE(ReadCalls() - before - ownReads,
            static_cast<int64_t>(mb.size() / TMemoWindow::kSpan + 2));  // the first read jumps
  TblClose(h);
}

// Memos read out of storage order (search hits) each read a short stretch, not a window
// of kSpan bytes.
TEST_F(ManyMemoFiles, MemosReadOutOfStorageOrderReadShortStretches) {
  ASSERT_GT(mb.size(), size_t{TMemoWindow::kSpan});
  const int64_t before = ProcessIo("rchar:");
  if (before < 0) GTEST_SKIP() << "/proc/self/io does not count bytes read here";
  for (const size_t i : EverySeventhBackwards()) ExpectMemo(i);
  // Every seventh memo, backwards: far less than half the file (a window of kSpan bytes
  // at each jump reads most of it).
  EXPECT_LE(ProcessIo("rchar:") - before, static_cast<int64_t>(mb.size() / 2));
  TblClose(h);
}

// The same memos read out of storage order again (a search asked twice) make no read
// call: the stretches their jumps read are kept.
TEST_F(ManyMemoFiles, MemosReadOutOfStorageOrderAgainAreNotReadTwice) {
  const std::vector<size_t> order = EverySeventhBackwards();
  ASSERT_LE(order.size(), TMemoWindow::kJumpsKept);  // fewer stretches than are kept
  for (const size_t i : order) ExpectMemo(i);
  const int64_t first = ReadCalls(), before = ReadCalls();
  if (first < 0) GTEST_SKIP() << "/proc/self/io does not count read calls here";
  for (const size_t i : order) ExpectMemo(i);
  EXPECT_EQ(ReadCalls() - before, before - first);  // only the count's own read
  TblClose(h);
}

// Another program (one that takes no lock) appends a block to the memo file after
// the reader has read from it: a record referring to the new block is read whole.
TEST_F(MemoFiles, AMemoAppendedByAnotherProgramAfterAReadIsReadWhole) {
  const TByteVec mb = MemoFile();
  const std::string path = PdxTable({PdxCases()[2].Stored}, mb);
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, true, false, h), tblOk);
  ASSERT_EQ(TblOpenMemo(h.get(), path, false, nullptr), tblOk);
  const auto read = [&](const TByteVec& field) {
    std::vector<uint8_t> image(h->DataSize), content;
    std::copy(field.begin(), field.end(), image.begin() + h->Fields[1].Offset);
    uint8_t blank = 0;
    EXPECT_EQ(TblGetMemo(h.get(), 2, image.data(), &content, &blank, nullptr), tblOk);
    return std::string(content.begin(), content.end());
  };
  EXPECT_EQ(read(PdxCases()[2].Stored), kSingle);
  const std::string grown = "appended after the first read";
  TByteImage block;
  block.Put8(0, 2);
  block.Put16(1, 1);
  block.Put32(3, static_cast<uint32_t>(grown.size()));
  block.PutText(9, grown);
  block.Reserve(kChunk);
  std::ofstream(dir.PathOf("t.MB"), std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(block.bytes.data()), kChunk);
  const auto at = static_cast<uint32_t>(mb.size());
  EXPECT_EQ(read(Field("", Reference(at | 0xFF, static_cast<uint32_t>(grown.size())))), grown);
  TblClose(h);
}

TEST_F(MemoFiles, AMemoWrittenThroughTheReadingHandleIsReadBack) {
  const std::string path = PdxTable({PdxCases()[3].Stored}, MemoFile());
  THandlePtr h;
  ASSERT_EQ(TblOpen(path, false, true, h), tblOk);
  ASSERT_EQ(TblOpenMemo(h.get(), path, true, nullptr), tblOk);
  std::vector<uint8_t> image(h->DataSize), content;
  uint8_t blank = 0;
  TblFirst(h.get());
  ASSERT_EQ(TblNext(h.get(), image.data(), nullptr), tblOk);
  ASSERT_EQ(TblGetMemo(h.get(), 2, image.data(), &content, &blank, nullptr), tblOk);
  EXPECT_EQ(std::string(content.begin(), content.end()), kSmall);
  const std::string text = "written after the read, " + std::string(100, 'w');
  ASSERT_EQ(TblPutMemo(h.get(), 2, image.data(), tb::Bytes(text), nullptr), tblOk);
  ASSERT_EQ(TblGetMemo(h.get(), 2, image.data(), &content, &blank, nullptr), tblOk);
  EXPECT_EQ(std::string(content.begin(), content.end()), text);
  TblClose(h);
}

}  // namespace
