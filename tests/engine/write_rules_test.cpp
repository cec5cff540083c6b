// Record writing rules: no current record, clearing fields, deleting per
// family, appending (header counts, records beyond the count, end-of-file
// mark, Paradox blocks and chain), inserting, and files that refuse writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/pdx_writer.h"
#include "engine/table_builder.h"
#include "engine/tbl.h"

#ifdef VEXA_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

namespace {

using tb::TByteVec;

// Reads a little-endian number from its highest byte down, so the result does not depend on the
// host. at() throws on a position past the end, which makes a file that came out too short fail
// the test instead of reading stray memory.
uint32_t U32At(const TByteVec& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}
uint16_t U16At(const TByteVec& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

// Record i holds the name "rec" plus i and the number i. The tests tell records apart by the first
// 4 characters, so names stay distinct only up to 9 records.
TByteVec DbfFile(int records = 4) {
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 8).Field("NUM", 'N', 6);
  for (int i = 1; i <= records; ++i) b.Record({"rec" + std::to_string(i), std::to_string(i)});
  return b.Build();
}

// A record takes 8+2 = 10 bytes, the figure behind the block offsets checked below. perBlock 0
// leaves the number of records per block to the builder.
TByteVec PdxFile(int records, size_t perBlock = 0) {
  tb::TPxBuilder b;
  b.Field("NAME", tb::pxAlpha, 8).Field("NUM", tb::pxShort, 2);
  if (perBlock) b.RecordsPerBlock(perBlock);
  for (int i = 1; i <= records; ++i)
    b.Record(tb::Join(
        {tb::PdxAlpha("rec" + std::to_string(i), 8), tb::PdxShort(static_cast<int16_t>(i))}));
  return b.Build();
}

// Text is padded with spaces here and with zero bytes in EjmFile. The number is written as two
// bytes, low byte first, so record 3 ends in 03 00.
TByteVec ClarionFile() {
  tb::TClarionBuilder b;
  b.Field(tb::clString, "CUS:NAME", 8).Field(tb::clShort, "CUS:NUM", 2);
  for (int i = 1; i <= 4; ++i)
    b.Record(tb::Join({tb::Padded("rec" + std::to_string(i), 8, ' '), {uint8_t(i), 0}}));
  return b.Build();
}

TByteVec EjmFile() {
  tb::TEjmBuilder b;
  b.Field("NAME", ftString, 8).Field("NUM", ftSmallint, 2);
  for (int i = 1; i <= 4; ++i)
    b.Record(tb::Join({tb::Padded("rec" + std::to_string(i), 8, 0), {uint8_t(i), 0}}));
  return b.Build();
}

// Name is more than a label: some tests compare it to pick the blank byte or to leave a family
// out, so renaming a family changes what they do.
struct TFamily {
  const char* Name;
  TByteVec File;
};
// Every file holds four records with an 8-character text column first and a 16-bit number second.
// The shared tests count on this when they expect a RecordCount of 4 or set field 1 to text.
std::vector<TFamily> Families() {
  return {{"dBASE", DbfFile()},
          {"Paradox", PdxFile(4)},
          {"Clarion", ClarionFile()},
          {"EJM", EjmFile()}};
}

// An open table standing on its record `index` (1-based; 0 = freshly opened).
struct TOpenTable {
  // Owns its handle and closes it on destruction. Tests therefore put it in an inner block when
  // they want to look at the file after closing.
  THandlePtr H;
  TByteVec Image;
  // Failures are only recorded here, since a constructor cannot use the ASSERT macros. H stays
  // null when opening fails, which is why tests check Get() before using the table.
  TOpenTable(const std::string& path, int index, bool readOnly = false) {
    EXPECT_EQ(TblOpen(path, readOnly, false, H), tblOk);
    if (!H) return;
    Image.assign(H->DataSize, 0);
    // Index 0 skips even TblFirst, leaving the table as TblOpen returned it, with no current
    // record.
    if (index > 0) TblFirst(H.get());
    for (int i = 0; i < index; ++i) EXPECT_EQ(TblNext(H.get(), Image.data(), nullptr), tblOk);
  }
  ~TOpenTable() {
    if (H) TblClose(H);
  }
  TTableHandle* operator->() { return H.get(); }
  TTableHandle* Get() { return H.get(); }
  // Returns the record as the handle holds it, which can differ from Image once a test has changed
  // one of the two. The position does not move.
  TByteVec Current() {
    TByteVec image(H->DataSize);
    EXPECT_EQ(TblCurrent(H.get(), image.data(), nullptr), tblOk);
    return image;
  }
  // Every live record's image, in storage order.
  std::vector<TByteVec> All() {
    // Moves the position: afterwards the table stands behind its last record and the earlier
    // current record is gone. Deleted records are missing from the result because TblNext passes
    // over them.
    std::vector<TByteVec> out;
    TByteVec image(H->DataSize);
    TblFirst(H.get());
    while (TblNext(H.get(), image.data(), nullptr) == tblOk) out.push_back(image);
    return out;
  }
};

// Relies on the name column starting at byte 0 of the image. That holds for dBASE too, where the
// deletion mark in front of the stored record is not part of the image.
std::string Name(const TByteVec& image) {
  return std::string(reinterpret_cast<const char*>(image.data()), 4);
}

}  // namespace

TEST(WriteRules, AbsentHandleAnswersFive) {
  // A real buffer is passed wherever one is taken, so the null handle is the only thing wrong with
  // each call.
  uint8_t image[16] = {};
  EXPECT_EQ(TblBlankRecord(nullptr, image), tblInvalidHandle);
  EXPECT_EQ(TblSetField(nullptr, 1, image, image), tblInvalidHandle);
  EXPECT_EQ(TblWriteRecord(nullptr, image), tblInvalidHandle);
  EXPECT_EQ(TblDeleteRecord(nullptr), tblInvalidHandle);
  EXPECT_EQ(TblAppendRecord(nullptr, image), tblInvalidHandle);
  EXPECT_EQ(TblInsertRecord(nullptr, image), tblInvalidHandle);
  EXPECT_EQ(TblWriteHeaderCounter(nullptr, tcRecordCount), tblInvalidHandle);
}

TEST(WriteRules, NoCurrentRecordChangesNothingAndAnswersBufferEmpty) {
  for (const TFamily& f : Families()) {
    SCOPED_TRACE(f.Name);
    tb::TTempDir dir;
    const std::string path = dir.Write("t.tbl", f.File);
    // A table has no current record in two situations: just after opening, and after TblLast,
    // which stands behind the last record.
    for (bool afterLast : {false, true}) {
      TOpenTable t(path, 0);
      ASSERT_TRUE(t.Get());
      if (afterLast) TblLast(t.Get());
      // The filling matches no record, so the comparison below shows that the refused calls left
      // the caller's buffer alone as well.
      TByteVec image(t->DataSize, 0x41);
      const TByteVec before = image;
      const uint8_t value[16] = "new";
      EXPECT_EQ(TblSetField(t.Get(), 1, image.data(), value), tblBufferEmpty);
      // Clearing a field with a null value needs a current record just as setting one does.
      EXPECT_EQ(TblSetField(t.Get(), 1, image.data(), nullptr), tblBufferEmpty);
      EXPECT_EQ(TblWriteRecord(t.Get(), image.data()), tblBufferEmpty);
      EXPECT_EQ(TblDeleteRecord(t.Get()), tblBufferEmpty);
      EXPECT_EQ(image, before);
      EXPECT_EQ(t->RecordCount, 4);
      EXPECT_EQ(t->DeletedCount, 0);
    }
    // Both handles are closed by now, so a change held back until closing would show here as well.
    EXPECT_EQ(tb::ReadFile(path), f.File);
  }
}

TEST(WriteRules, ANewRecordImageIsFilledWithoutTouchingTheCurrentRecord) {
  for (const TFamily& f : Families()) {
    SCOPED_TRACE(f.Name);
    tb::TTempDir dir;
    const std::string path = dir.Write("t.tbl", f.File);
    // TblSetImageField fills a buffer of the caller's and works with or without a current record,
    // whereas TblSetField needs one and changes it along with the image.
    for (int standOn : {0, 2}) {  // none current, and record 2 current
      TOpenTable t(path, standOn);
      ASSERT_TRUE(t.Get());
      const TByteVec held = standOn ? t.Current() : TByteVec();
      TByteVec image(t->DataSize, 0);
      ASSERT_EQ(TblBlankRecord(t.Get(), image.data()), tblOk);
      const uint8_t value[16] = "newr";
      EXPECT_EQ(TblSetImageField(t.Get(), 1, image.data(), value), tblOk);
      EXPECT_EQ(Name(image), "newr");
      if (standOn) {
        EXPECT_EQ(t.Current(), held);
      }
      // Field numbers start at 1, so 0 names no field. A missing image is reported as
      // tblBufferEmpty, the same answer TblSetField gives without a current record.
      EXPECT_EQ(TblSetImageField(t.Get(), 0, image.data(), value), tblInvalidFieldDesc);
      EXPECT_EQ(TblSetImageField(t.Get(), 1, nullptr, value), tblBufferEmpty);
    }
    EXPECT_EQ(tb::ReadFile(path), f.File);
  }
}

// A dBASE number is stored whole or refused, never cut to its field's width; a
// number a 16- or 32-bit kind cannot hold goes in through TblSetNumber.
TEST(WriteRules, DBaseNumbersAreStoredWholeOrRefused) {
  tb::TTempDir dir;
  tb::TDbfBuilder b;
  b.Field("QTY", 'N', 6).Field("BIG", 'N', 11).Field("PRICE", 'N', 7, 2).Record({"1", "2", "3"});
  const std::string path = dir.Write("n.dbf", b.Build());
  TOpenTable t(path, 1);
  ASSERT_TRUE(t.Get());
  const TByteVec before = t.Image;
  // Returns the column's characters exactly as stored, padding included. It captures the table by
  // reference and so sees the image after each change.
  auto stored = [&](uint16_t field) {
    const TFieldDesc& d = t->Fields[field - 1];
    return std::string(reinterpret_cast<const char*>(t.Image.data()) + d.Offset, d.FileWidth);
  };
  // 12345.5 takes 8 characters with its 2 decimals: refused, the image as it was.
  const double wide = 12345.5;
  uint8_t value[8];
  std::memcpy(value, &wide, 8);
  EXPECT_EQ(TblSetField(t.Get(), 3, t.Image.data(), value), tblValueOutOfRange);
  EXPECT_EQ(TblSetImageField(t.Get(), 3, t.Image.data(), value), tblValueOutOfRange);
  EXPECT_EQ(t.Image, before);
  EXPECT_EQ(t.Current(), before);
  // The sign, the point and the decimals all count towards the width. -99999 fills 6 places
  // exactly, 1000000 needs 7 and is refused. 1234 becomes 1234.00 and fills 7, while -99999999999
  // needs 12 where 11 are there. Shorter results are aligned right with spaces.
  struct TCase {
    uint16_t field;
    TNumberValue number;
    const char* stored;  // null: refused
  } cases[] = {
      {1, {72226, 0, nfInteger}, " 72226"},
      {1, {-99999, 0, nfInteger}, "-99999"},
      {1, {1000000, 0, nfInteger}, nullptr},
      {1, {0, 1e5, nfReal}, "100000"},
      {2, {4294967296, 0, nfInteger}, " 4294967296"},
      {2, {-99999999999, 0, nfInteger}, nullptr},
      {3, {1234, 0, nfInteger}, "1234.00"},
      {3, {0, -12.25, nfReal}, " -12.25"},
      {3, {0, 12345.5, nfReal}, nullptr},
      {3, {0, 1e300, nfReal}, nullptr},
  };
  for (const TCase& c : cases) {
    // Taken before each call, because accepted cases change the image and a refusal must leave it
    // as the previous case did.
    const TByteVec image = t.Image;
    const TResult r = TblSetNumber(t.Get(), c.field, t.Image.data(), c.number);
    if (!c.stored) {
      EXPECT_EQ(r, tblValueOutOfRange) << c.number.Integer << " " << c.number.Real;
      EXPECT_EQ(t.Image, image);
      continue;
    }
    ASSERT_EQ(r, tblOk);
    EXPECT_EQ(stored(c.field), c.stored);
    EXPECT_EQ(t.Current(), t.Image);  // the record held shows it as well
    TNumberValue back;
    ASSERT_EQ(TblGetNumber(t.Get(), c.field, t.Image.data(), &back, nullptr), tblOk);
    // The number may come back in the other form: 1e5 goes in as a real into a column without
    // decimals. Both sides are compared as double, which holds each accepted value here exactly.
    const double want = c.number.Form == nfInteger ? double(c.number.Integer) : c.number.Real;
    EXPECT_EQ(back.Form == nfInteger ? double(back.Integer) : back.Real, want) << c.stored;
  }
  // An image built by the caller takes numbers too. -32769 is one below the 16-bit range and still
  // fits, since only its 6 characters count.
  TByteVec image(t->DataSize, ' ');
  EXPECT_EQ(TblSetImageNumber(t.Get(), 1, image.data(), {-32769, 0, nfInteger}), tblOk);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 6), "-32769");
  EXPECT_EQ(TblSetImageNumber(t.Get(), 4, image.data(), {}), tblInvalidFieldDesc);
  EXPECT_EQ(TblSetNumber(t.Get(), 1, nullptr, {}), tblBufferEmpty);
  EXPECT_EQ(TblSetNumber(nullptr, 1, image.data(), {}), tblInvalidHandle);
}

TEST(WriteRules, BlankRecordAndClearedFieldsUseTheFamilyBlankByte) {
  for (const TFamily& f : Families()) {
    SCOPED_TRACE(f.Name);
    tb::TTempDir dir;
    TOpenTable t(dir.Write("t.tbl", f.File), 2);
    ASSERT_TRUE(t.Get());
    const uint8_t blank = std::string(f.Name) == "dBASE" ? ' ' : 0;
    // Filled with a byte that is no family's blank, so every byte left unwritten by TblBlankRecord
    // shows.
    TByteVec image(t->DataSize, 0x55);
    ASSERT_EQ(TblBlankRecord(t.Get(), image.data()), tblOk);
    EXPECT_EQ(image, TByteVec(t->DataSize, blank));

    image = t.Image;
    for (uint16_t n = 1; n <= t->FieldCount; ++n) {
      // A null value clears the field. Only its FileWidth bytes, starting at Offset, take the
      // blank byte: spaces for dBASE, zeros for the others.
      ASSERT_EQ(TblSetField(t.Get(), n, image.data(), nullptr), tblOk);
      const TFieldDesc& d = t->Fields[n - 1];
      EXPECT_EQ(TByteVec(image.begin() + d.Offset, image.begin() + d.Offset + d.FileWidth),
                TByteVec(d.FileWidth, blank));
      uint8_t isBlank = 0;
      // With no buffer for the value the call still answers whether the field is blank.
      EXPECT_EQ(TblGetField(t.Get(), n, image.data(), nullptr, &isBlank), tblOk);
      EXPECT_EQ(isBlank, 1);
      TByteVec current = t.Current();  // the buffered record shows the cleared field too
      EXPECT_EQ(TblGetField(t.Get(), n, current.data(), nullptr, &isBlank), tblOk);
      EXPECT_EQ(isBlank, 1);
    }
  }
}

TEST(WriteRules, TextValueIsReadOnlyWithinItsValueSize) {
  // A text value buffer of ValueSize + 1 bytes holding no zero byte: the field
  // takes its first FileWidth bytes and nothing behind the buffer is read.
  for (const TFamily& f : Families()) {
    SCOPED_TRACE(f.Name);
    tb::TTempDir dir;
    TOpenTable t(dir.Write("t.tbl", f.File), 2);
    ASSERT_TRUE(t.Get());
    const TFieldDesc& d = t->Fields[0];
    ASSERT_EQ(d.Kind, ftString);
    // The vector is exactly as long as the API may read, so a memory checker would report a read
    // of one byte more.
    const std::vector<uint8_t> value(size_t{d.ValueSize} + 1, 'x');
    TByteVec image = t.Image;
    ASSERT_EQ(TblSetField(t.Get(), 1, image.data(), value.data()), tblOk);
    EXPECT_EQ(TByteVec(image.begin() + d.Offset, image.begin() + d.Offset + d.FileWidth),
              TByteVec(d.FileWidth, 'x'));
  }
}

TEST(WriteRules, DeletingADBaseRecordMarksItAndLeavesTheHeader) {
  tb::TTempDir dir;
  const TByteVec file = DbfFile();
  const std::string path = dir.Write("t.dbf", file);
  {
    TOpenTable t(path, 3);
    ASSERT_EQ(TblDeleteRecord(t.Get()), tblOk);
    // RecordCount in the handle counts live records and drops from 4 to 3, while the header on
    // disk keeps its 4, as the comparison below shows.
    EXPECT_EQ(t->RecordCount, 3);
    EXPECT_EQ(t->DeletedCount, 1);
  }
  const TByteVec after = tb::ReadFile(path);
  const size_t headerSize = U16At(file, 8), recordSize = U16At(file, 10);
  // The mark is the first byte of the stored record. Record 3 starts two record lengths behind the
  // header, whose size and record length are read from bytes 8 and 10.
  EXPECT_EQ(after[headerSize + 2 * recordSize], '*');
  EXPECT_EQ(TByteVec(after.begin(), after.begin() + headerSize),
            TByteVec(file.begin(), file.begin() + headerSize));
  TOpenTable t(path, 2);
  TByteVec next(t->DataSize);
  // Going on from record 2 leads straight to rec4, so the mark is honoured when the file is opened
  // again.
  ASSERT_EQ(TblNext(t.Get(), next.data(), nullptr), tblOk);
  EXPECT_EQ(Name(next), "rec4");
}

TEST(WriteRules, DeletingAClarionRecordRaisesTheDeletedCount) {
  tb::TTempDir dir;
  const TByteVec file = ClarionFile();
  const std::string path = dir.Write("t.cla", file);
  {
    TOpenTable t(path, 2);
    ASSERT_EQ(TblDeleteRecord(t.Get()), tblOk);
  }
  const TByteVec after = tb::ReadFile(path);
  // Unlike dBASE, the Clarion header keeps a count of deleted records. The total stays at 4
  // because the record remains in its place.
  EXPECT_EQ(U32At(after, 9), 1u);  // deleted records
  EXPECT_EQ(U32At(after, 5), 4u);  // records, deleted included
  TOpenTable t(path, 0);
  auto all = t.All();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(Name(all[1]), "rec3");
}

TEST(WriteRules, DeletingADeletedRecordAgainChangesNothing) {
  for (const TFamily& f : Families()) {
    const std::string family = f.Name;
    // Only these two families keep a deleted record in the file under a mark. Paradox removes it
    // from its block, and EJM refuses to delete.
    if (family != "dBASE" && family != "Clarion") continue;
    SCOPED_TRACE(f.Name);
    tb::TTempDir dir;
    const std::string path = dir.Write("t.tbl", f.File);
    TByteVec deleted;
    {
      TOpenTable t(path, 2);
      int32_t position = 0;
      // The position is taken before deleting, since TblNext skips marked records and could not
      // lead back to this one.
      ASSERT_EQ(TblGetPosition(t.Get(), &position), tblOk);
      ASSERT_EQ(TblDeleteRecord(t.Get()), tblOk);
      // Read while the table is still open, so the deletion must already be on disk when
      // TblDeleteRecord returns.
      deleted = tb::ReadFile(path);
      TblFirst(t.Get());  // stand on the deleted record again, through its position
      ASSERT_EQ(TblGotoPosition(t.Get(), position), tblOk);
      ASSERT_EQ(TblCurrent(t.Get(), nullptr, nullptr), tblRecordDeleted);
      // Counting the same record twice would leave RecordCount at 2 and the Clarion header
      // claiming two deleted records.
      EXPECT_EQ(TblDeleteRecord(t.Get()), tblRecordDeleted);
      EXPECT_EQ(t->RecordCount, 3);
      EXPECT_EQ(t->DeletedCount, 1);
    }
    EXPECT_EQ(tb::ReadFile(path), deleted);
    if (family == "Clarion") {
      EXPECT_EQ(U32At(deleted, 9), 1u);
    }
  }
}

TEST(WriteRules, DeletingFromAParadoxBlockRewritesBlockAndCount) {
  tb::TTempDir dir;
  const std::string path = dir.Write("t.db", PdxFile(5, 3));  // blocks of 3 and 2 records
  {
    TOpenTable t(path, 2);
    ASSERT_EQ(TblDeleteRecord(t.Get()), tblOk);
    // The records behind the deleted one move up in the block, so the same place now holds rec3
    // and no TblNext is needed to reach it.
    EXPECT_EQ(Name(t.Current()), "rec3");  // its successor became current
    EXPECT_EQ(t->RecordCount, 4);
  }
  const TByteVec after = tb::ReadFile(path);
  EXPECT_EQ(U32At(after, 6), 4u);
  // Block 1 starts behind the 2048-byte header, and its third 16-bit number is the distance from
  // the first record to the last. Three records gave 20; two give (2 - 1) * 10 = 10.
  EXPECT_EQ(static_cast<int16_t>(U16At(after, 2048 + 4)),
            10);  // 2 records of 10 bytes left in block 1
  TOpenTable t(path, 0);
  auto all = t.All();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(Name(all[0]), "rec1");
  EXPECT_EQ(Name(all[1]), "rec3");
}

TEST(WriteRules, DeletingFromEjmIsRefusedAndChangesNothing) {
  tb::TTempDir dir;
  const TByteVec file = EjmFile();
  const std::string path = dir.Write("t.ejm", file);
  TOpenTable t(path, 2);
  const TByteVec current = t.Current();
  // Only the refusal is required, not a particular code. The handle's buffer, its counts and the
  // file must all be as before.
  EXPECT_NE(TblDeleteRecord(t.Get()), tblOk);
  EXPECT_EQ(t.Current(), current);
  EXPECT_EQ(t->RecordCount, 4);
  EXPECT_EQ(t->DeletedCount, 0);
  EXPECT_EQ(tb::ReadFile(path), file);
}

TEST(WriteRules, InsertStoresTheRecordAtTheEndLikeAppend) {
  for (const TFamily& f : Families()) {
    SCOPED_TRACE(f.Name);
    tb::TTempDir dir;
    const std::string path = dir.Write("t.tbl", f.File);
    {
      // The table stands on record 1, yet the new record must come last: the current position does
      // not decide where an insert goes.
      TOpenTable t(path, 1);
      TByteVec image = t.Image;
      std::memcpy(image.data(), "ins5", 4);
      ASSERT_EQ(TblInsertRecord(t.Get(), image.data()), tblOk);
    }
    TOpenTable t(path, 0);
    auto all = t.All();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(Name(all[0]), "rec1");
    EXPECT_EQ(Name(all[4]), "ins5");
    EXPECT_EQ(t->RecordCount, 5);
  }
}

TEST(WriteRules, AppendGoesBehindRecordsBeyondTheHeaderCount) {
  tb::TTempDir dir;
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 8).Field("NUM", 'N', 6);
  for (int i = 1; i <= 3; ++i) b.Record({"rec" + std::to_string(i), "1"});
  // A place computed from the header count would be that of rec3 and would overwrite it, so the
  // append has to find the real end of the records.
  b.RecordCount(2).EndOfFileMark();  // the header knows 2 of the 3 records
  const TByteVec file = b.Build();
  const std::string path = dir.Write("t.dbf", file);
  {
    TOpenTable t(path, 1);
    TByteVec image = t.Image;
    std::memcpy(image.data(), "new4", 4);
    ASSERT_EQ(TblAppendRecord(t.Get(), image.data()), tblOk);
  }
  const TByteVec after = tb::ReadFile(path);
  // The count is corrected from 2 to 4, taking in the record it had missed as well as the new one.
  EXPECT_EQ(U32At(after, 4), 4u);
  // The file grows by exactly one record length, so the new record took the place of the old
  // end-of-file mark and one mark was written behind it.
  EXPECT_EQ(after.size(), file.size() + U16At(file, 10));
  EXPECT_EQ(after.back(), 0x1A);  // the end-of-file mark follows the new record
  TOpenTable t(path, 0);
  auto all = t.All();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(Name(all[2]), "rec3");
  EXPECT_EQ(Name(all[3]), "new4");
}

TEST(WriteRules, ParadoxAppendFillsTheLastBlockThenLinksANewOne) {
  tb::TTempDir dir;
  const std::string path = dir.Write("t.db", PdxFile(3, 0));  // one block of 204 slots
  // A block has 2048 bytes, 6 of them its own header: 2042 / 10 gives 204 whole records, with 2
  // bytes left over.
  const int perBlock = (2048 - 6) / 10;
  {
    TOpenTable t(path, 1);
    // Runs from 4 to 206 and adds 203 records to the 3 present. The first 201 fill block 1 up to
    // 204, and the last two force a second block.
    for (int i = 4; i <= perBlock + 2; ++i) {
      TByteVec image = tb::Join(
          {tb::PdxAlpha("n" + std::to_string(i), 8), tb::PdxShort(static_cast<int16_t>(i))});
      ASSERT_EQ(TblAppendRecord(t.Get(), image.data()), tblOk) << i;
    }
  }
  const TByteVec after = tb::ReadFile(path);
  EXPECT_EQ(after.size(), 2048u + 2 * 2048u);
  EXPECT_EQ(U32At(after, 6), static_cast<uint32_t>(perBlock + 2));
  EXPECT_EQ(U16At(after, 12), 2);                               // blocks
  EXPECT_EQ(U16At(after, 14), 1);                               // first
  EXPECT_EQ(U16At(after, 16), 2);                               // last
  // Block n starts at byte 2048 * n. Its first two 16-bit numbers are the next and the previous
  // block, with 0 for none, so both links must be set for the chain to work in either direction.
  EXPECT_EQ(U16At(after, 2048), 2);                             // block 1 -> 2
  EXPECT_EQ(U16At(after, 4096 + 2), 1);                         // block 2 <- 1
  EXPECT_EQ(U16At(after, 4096), 0);                             // block 2 ends the chain
  EXPECT_EQ(static_cast<int16_t>(U16At(after, 4096 + 4)), 10);  // two records in block 2
  TOpenTable t(path, 0);
  auto all = t.All();
  ASSERT_EQ(all.size(), static_cast<size_t>(perBlock + 2));
  EXPECT_EQ(Name(all.back()).substr(0, 4), "n206");
#ifdef VEXA_HAVE_PXLIB
  // pxlib reads the same file as a second opinion, independent of this engine. The handler that
  // does nothing keeps its messages out of the test output.
  pxdoc_t* px = PX_new2([](pxdoc_t*, int, const char*, void*) {}, nullptr, nullptr, nullptr);
  ASSERT_EQ(PX_open_file(px, path.c_str()), 0);
  EXPECT_EQ(PX_get_num_records(px), perBlock + 2);
  std::vector<char> record(10);
  for (int i = 0; i < perBlock + 2; ++i) {
    // pxlib counts records from 0, which matches the index into all. Whole records are compared
    // byte for byte.
    ASSERT_NE(PX_get_record(px, i, record.data()), nullptr) << i;
    EXPECT_EQ(TByteVec(record.begin(), record.end()), all[i]) << i;
  }
  PX_close(px);
  PX_delete(px);
#endif
}

TEST(WriteRules, ParadoxAppendToAnEmptyTableStartsTheChain) {
  tb::TTempDir dir;
  TPdxTableDef def;
  def.TableName = "e.db";
  def.Fields = {{"NAME", pxtAlpha, 8}, {"NUM", pxtShort, 2}};
  TPdxTableWriter w;
  // Create followed by Finish, with no record in between, leaves a table whose chain has no block
  // yet.
  ASSERT_EQ(w.Create(dir.PathOf("e.db"), "", def), tblOk);
  ASSERT_EQ(w.Finish(), tblOk);
  {
    // Appending needs no current record, and an empty table could not offer one.
    TOpenTable t(dir.PathOf("e.db"), 0);
    ASSERT_TRUE(t.Get());
    TByteVec image = tb::Join({tb::PdxAlpha("only", 8), tb::PdxShort(1)});
    ASSERT_EQ(TblAppendRecord(t.Get(), image.data()), tblOk);
    // The first block is both ends of the chain, so both numbers must become 1, in the handle and
    // below in the header.
    EXPECT_EQ(t->FirstBlock, 1);
    EXPECT_EQ(t->LastBlock, 1);
  }
  const TByteVec after = tb::ReadFile(dir.PathOf("e.db"));
  EXPECT_EQ(U16At(after, 14), 1);
  EXPECT_EQ(U16At(after, 16), 1);
  EXPECT_EQ(U32At(after, 6), 1u);
  TOpenTable t(dir.PathOf("e.db"), 1);
  EXPECT_EQ(Name(t.Image), "only");
}

TEST(WriteRules, AFileThatRefusesWritesKeepsEveryRecord) {
  for (const TFamily& f : Families()) {
    SCOPED_TRACE(f.Name);
    tb::TTempDir dir;
    const std::string path = dir.Write("t.tbl", f.File);
    TOpenTable t(path, 2, /*readOnly=*/true);
    ASSERT_TRUE(t.Get());
    const TByteVec current = t.Current();
    TByteVec image = current;
    std::memcpy(image.data(), "XXXX", 4);
    EXPECT_EQ(TblWriteRecord(t.Get(), image.data()), tblCannotWrite);
    // The write fails after the caller's image was already changed, so the handle must go on
    // showing the stored record and not the refused one.
    EXPECT_EQ(t.Current(), current);  // the view still matches the file
    // EJM is left out because it refuses to delete even in a writable file, so its answer would
    // say nothing about read-only access.
    if (std::string(f.Name) != "EJM") {
      EXPECT_EQ(TblDeleteRecord(t.Get()), tblCannotWrite);
      EXPECT_EQ(t.Current(), current);
    }
    EXPECT_EQ(TblAppendRecord(t.Get(), image.data()), tblCannotWrite);
    EXPECT_EQ(t->RecordCount, 4);
    EXPECT_EQ(t->DeletedCount, 0);
    EXPECT_EQ(tb::ReadFile(path), f.File);
    // Reads through the same handle after all the refusals, to show that it is still usable and
    // has neither lost nor gained a record.
    auto all = t.All();
    ASSERT_EQ(all.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Name(all[i]), "rec" + std::to_string(i + 1));
  }
}
