// Record writing round trips: every field kind of every family is set with
// TblSetField, posted with TblWriteRecord or TblAppendRecord, and read back
// equal through TblGetField after the table is opened again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/table_builder.h"
#include "engine/tbl.h"

namespace {

using tb::TByteVec;

// Values cross the API as raw bytes in the host's own byte order, so copying the integer's memory
// gives exactly what TblSetField takes and TblGetField hands back.
TByteVec I16(int16_t v) {
  TByteVec b(2);
  std::memcpy(b.data(), &v, 2);
  return b;
}
TByteVec I32(int32_t v) {
  TByteVec b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
TByteVec F64(double v) {
  TByteVec b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}
// The closing zero is part of the value, so a comparison of read-back text also checks that
// TblGetField ends the string.
TByteVec Text(std::string_view s) {
  TByteVec b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// Day 1 is 1 January of year 1: 1 January 2004 is day 731581, and 59 days later gives 731640.
constexpr int32_t kLeapDay2004 = 731640;  // day number of 29 February 2004

// One field and the value written into it; Expected is what reads back
// (the value itself unless given).
struct TFieldCase {
  // Field numbers start at 1, in the order the builder's Field calls were made, so h->Fields holds
  // this field at index Field - 1.
  uint16_t Field;
  TByteVec Value;
  TByteVec Expected = {};
};

// A whole table file built in memory plus one value for each of its columns. Name only labels
// failures.
struct TFamilyCase {
  const char* Name;
  TByteVec File;
  std::vector<TFieldCase> Fields;
};

// dBASE III: text (in the ANSI code page), small and long integers, a
// decimal number, a logical and a date.
TFamilyCase DBaseCase() {
  tb::TDbfBuilder b;
  b.Field("NAME", 'C', 10)
      .Field("SMALL", 'N', 6)
      .Field("INTV", 'N', 11)
      .Field("AMOUNT", 'N', 9, 2)
      .Field("FLAG", 'L', 1)
      .Field("BORN", 'D', 8);
  // Two valid records are needed: the overwrite test changes the second and checks that the first
  // keeps its bytes. The numbers differ from those written later, so a write that did nothing
  // cannot pass.
  b.Record({"Ana", "1", "2", "3.00", "F", "20000101"})
      .Record({"Ion", "4", "5", "6.00", "T", "19991231"});
  return {"dBASE",
          b.Build(),
          {{1, Text("\xCC\xE8\xF0 1")},  // "Мир 1" in windows-1251
           {2, I16(-123)},
           {3, I32(-1234567)},
           {4, F64(12345.67)},
           {5, I16(-1)},
           {6, I32(kLeapDay2004)}}};
}

// Two logical columns let one record hold both states. The zero in field 8 must read back as a
// real false, because ReadValue also demands that the field is not blank.
TFamilyCase ParadoxCase() {
  tb::TPxBuilder b;
  b.Field("ALPHA", tb::pxAlpha, 10)
      .Field("SHORT", tb::pxShort, 2)
      .Field("LONG", tb::pxLong, 4)
      .Field("NUMBER", tb::pxNumber, 8)
      .Field("MONEY", tb::pxCurrency, 8)
      .Field("DATE", tb::pxDate, 4)
      .Field("YES", tb::pxLogical, 1)
      .Field("NO", tb::pxLogical, 1)
      .Field("TIME", tb::pxTime, 4)
      .Field("STAMP", tb::pxTimestamp, 8)
      .Field("AUTO", tb::pxAutoInc, 4)
      .Field("RAW", tb::pxBytes, 5);
  // 59 is the sum of the column widths: 10+2+4+8+8+4+1+1+4+8+4+5. Adding or resizing a column
  // means changing this number too.
  TByteVec image(59, 0);
  b.Record(image).Record(image);
  return {"Paradox",
          b.Build(),
          {{1, Text("Z\xE3pad\xE3")},  // "Zăpadă" in windows-1250
           {2, I16(-5)},
           {3, I32(123456)},
           {4, F64(-2.5)},
           {5, F64(19.99)},
           {6, I32(kLeapDay2004)},
           {7, I16(-1)},
           {8, I16(0)},
           {9, I32(3600000)},
           {10, F64(63'000'000'000'000.0)},
           {11, I32(7)},
           {12, {1, 2, 3, 4, 5}}}};
}

TFamilyCase ClarionCase() {
  tb::TClarionBuilder b;
  b.Field(tb::clString, "CUS:NAME", 12)
      .Field(tb::clLong, "CUS:COUNT", 4)
      .Field(tb::clReal, "CUS:PRICE", 8)
      .Field(tb::clByte, "CUS:AGE", 1)
      .Field(tb::clShort, "CUS:SHORT", 2)
      .Field(tb::clDecimal, "CUS:TOTAL", 5, 9, 2)
      .Field(tb::clLong, "CUS:BIRTHDATE", 4);
  // 36 is the sum of the column widths: 12+4+8+1+2+5+4. The decimal column counts with its 5
  // stored bytes, not its 9 digits.
  b.Record(TByteVec(36, 0)).Record(TByteVec(36, 0));
  // The value 200 in the byte column shows that it is read as unsigned and widened to 16 bits; a
  // signed reading would give -56.
  return {"Clarion",
          b.Build(),
          {{1, Text("\xCC\xE8\xF0")},  // "Мир" in windows-1251
           {2, I32(-77)},
           {3, F64(3.25)},
           {4, I16(200)},
           {5, I16(-300)},
           {6, F64(-12345.67)},
           {7, I32(kLeapDay2004)}}};
}

TFamilyCase EjmCase() {
  tb::TEjmBuilder b;
  b.Field("NAME", ftString, 10)
      .Field("N", ftSmallint, 2)
      .Field("I", ftInteger, 4)
      .Field("F", ftFloat, 8)
      .Field("D", ftDate, 4)
      .Field("B", ftBoolean, 2);
  // 30 is the sum of the widths 10+2+4+8+4+2. The text written below has exactly 10 characters and
  // fills its column, so its closing zero on reading cannot come from the file.
  b.Record(TByteVec(30, 0)).Record(TByteVec(30, 0));
  return {"EJM",
          b.Build(),
          {{1, Text("plain text")},
           {2, I16(-2)},
           {3, I32(99)},
           {4, F64(0.125)},
           {5, I32(kLeapDay2004)},
           {6, I16(1)}}};
}

std::vector<TFamilyCase> AllFamilies() {
  return {DBaseCase(), ParadoxCase(), ClarionCase(), EjmCase()};
}

// The value of field n of an image, as many bytes as the expected value.
TByteVec ReadValue(TTableHandle* h, uint16_t n, const TByteVec& image, size_t size) {
  // The buffer has room for ValueSize bytes and a closing zero, or for the expected size if that
  // is larger. The 0xEE filling makes bytes that the call failed to write show up as a mismatch.
  TByteVec value(std::max<size_t>(h->Fields[n - 1].ValueSize + 1, size), 0xEE);
  // Starts as neither 0 nor 1, so the check below also proves that the call set the flag.
  uint8_t blank = 9;
  EXPECT_EQ(TblGetField(h, n, image.data(), value.data(), &blank), tblOk);
  EXPECT_EQ(blank, 0) << "field " << n;
  value.resize(size);
  return value;
}

// Opens the file, stands on its record `index` (1-based) and returns its image.
TByteVec OpenAt(const std::string& path, int index, THandlePtr& h) {
  EXPECT_EQ(TblOpen(path, false, false, h), tblOk);
  TByteVec image(h ? h->DataSize : 0);
  if (!h) return image;
  // TblFirst stands ahead of the first record; each TblNext then moves one on, so index 2 takes
  // two calls and leaves record 2 current.
  TblFirst(h.get());
  for (int i = 0; i < index; ++i) EXPECT_EQ(TblNext(h.get(), image.data(), nullptr), tblOk);
  return image;
}

void ExpectFields(TTableHandle* h, const TByteVec& image, const TFamilyCase& c) {
  for (const TFieldCase& f : c.Fields) {
    const TByteVec& expected = f.Expected.empty() ? f.Value : f.Expected;
    EXPECT_EQ(ReadValue(h, f.Field, image, expected.size()), expected)
        << c.Name << " field " << f.Field;
  }
}

}  // namespace

TEST(WriteRoundTrip, EveryKindWrittenOverARecordReadsBackEqual) {
  for (const TFamilyCase& c : AllFamilies()) {
    SCOPED_TRACE(c.Name);
    tb::TTempDir dir;
    // Each family gets its own directory, and the same file name serves all four, so the name's
    // ending gives no hint of the format.
    const std::string path = dir.Write("t.tbl", c.File);
    {
      THandlePtr h;
      TByteVec image = OpenAt(path, 2, h);
      ASSERT_TRUE(h);
      for (const TFieldCase& f : c.Fields)
        ASSERT_EQ(TblSetField(h.get(), f.Field, image.data(), f.Value.data()), tblOk);
      ExpectFields(h.get(), image, c);  // the image already holds the stored forms
      TByteVec current(h->DataSize);
      ASSERT_EQ(TblCurrent(h.get(), current.data(), nullptr), tblOk);
      EXPECT_EQ(current, image);  // and the buffered record shows them before posting
      ASSERT_EQ(TblWriteRecord(h.get(), image.data()), tblOk);
      // Closed before the file is opened again, so the checks below read what reached the disk and
      // not this handle's buffer.
      TblClose(h);
    }
    THandlePtr h;
    TByteVec first = OpenAt(path, 1, h);
    ASSERT_TRUE(h);
    TByteVec second(h->DataSize);
    ASSERT_EQ(TblNext(h.get(), second.data(), nullptr), tblOk);
    ExpectFields(h.get(), second, c);
    TByteVec none(h->DataSize);
    // Still two records: posting replaced record 2 and added none.
    EXPECT_EQ(TblNext(h.get(), none.data(), nullptr), tblAtEnd);
    TblClose(h);
    // The first record is untouched.
    THandlePtr fresh;
    // Opens an unmodified copy of the same bytes, read-only, and compares whole images, so a write
    // that landed in the neighbouring record would be noticed in whichever column it hit.
    ASSERT_EQ(TblOpen(dir.Write("orig.tbl", c.File), true, false, fresh), tblOk);
    TByteVec original(fresh->DataSize);
    TblFirst(fresh.get());
    ASSERT_EQ(TblNext(fresh.get(), original.data(), nullptr), tblOk);
    EXPECT_EQ(first, original);
    TblClose(fresh);
  }
}

TEST(WriteRoundTrip, AppendedRecordReadsBackEqualAndCountsInTheHeader) {
  for (const TFamilyCase& c : AllFamilies()) {
    SCOPED_TRACE(c.Name);
    tb::TTempDir dir;
    const std::string path = dir.Write("t.tbl", c.File);
    {
      THandlePtr h;
      // The image starts as a copy of record 1, and every column is then replaced, so nothing of
      // record 1 should remain in the appended one.
      TByteVec image = OpenAt(path, 1, h);
      ASSERT_TRUE(h);
      for (const TFieldCase& f : c.Fields)
        ASSERT_EQ(TblSetField(h.get(), f.Field, image.data(), f.Value.data()), tblOk);
      ASSERT_EQ(TblAppendRecord(h.get(), image.data()), tblOk);
      EXPECT_EQ(h->RecordCount, 3);
      TblClose(h);
    }
    THandlePtr h;
    TByteVec image = OpenAt(path, 3, h);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->RecordCount, 3);  // the header says so, for every reader
    ExpectFields(h.get(), image, c);
    TByteVec none(h->DataSize);
    EXPECT_EQ(TblNext(h.get(), none.data(), nullptr), tblAtEnd);
    TblClose(h);
  }
}

TEST(WriteRoundTrip, StoredFormsOfDBaseAndClarionValues) {
  tb::TTempDir dir;
  tb::TDbfBuilder dbf;
  dbf.Field("N6", 'N', 6)
      .Field("N7", 'N', 7, 2)
      .Field("D", 'D', 8)
      .Field("L", 'L', 1)
      .Field("C", 'C', 6);
  dbf.Record({"1", "1.00", "20000101", "F", "x"});
  THandlePtr h;
  TByteVec image = OpenAt(dir.Write("t.dbf", dbf.Build()), 1, h);
  ASSERT_TRUE(h);
  struct TCase {
    uint16_t Field;
    TByteVec Value;
    std::string Stored;
  };
  // TblSetField puts a whole number at the left and fills up with zero bytes, while a number with
  // decimals is aligned right with spaces. The strings with zero bytes need an explicit length, or
  // they would end at the first zero.
  const std::vector<TCase> cases = {
      {1, I16(42), std::string("42\0\0\0\0", 6)},
      {2, F64(12.5), "  12.50"},
      {3, I32(kLeapDay2004), "20040229"},
      {4, I16(-1), "T"},
      {4, I16(0), "F"},
      {5, Text("\xCC\xE8\xF0"), std::string("\x8C\xA8\xE0\0\0\0", 6)},  // Мир: 1251 in, 866 stored
  };
  // The cases share one image, and each compares only its own column's FileWidth bytes, so earlier
  // cases do not disturb later ones.
  for (const TCase& c : cases) {
    ASSERT_EQ(TblSetField(h.get(), c.Field, image.data(), c.Value.data()), tblOk);
    const TFieldDesc& d = h->Fields[c.Field - 1];
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data()) + d.Offset, d.FileWidth), c.Stored)
        << "field " << c.Field;
  }
  TblClose(h);

  tb::TClarionBuilder cla;
  cla.Field(tb::clLong, "CUS:BIRTHDATE", 4);
  cla.Record(TByteVec(4, 0));
  TByteVec climage = OpenAt(dir.Write("t.cla", cla.Build()), 1, h);
  ASSERT_TRUE(h);
  ASSERT_EQ(TblSetField(h.get(), 1, climage.data(), I32(kLeapDay2004).data()), tblOk);
  // Clarion counts days from 28 December 1800, which is day 657433 in the API's numbering: 731640
  // - 657433 = 74207.
  EXPECT_EQ(TByteVec(climage.begin(), climage.begin() + 4), I32(74207));
  TblClose(h);
}

TEST(WriteRoundTrip, ClarionDecimalTooLargeForItsDigitsStoresAllNines) {
  // 5 bytes: a sign nibble and 9 digits, 2 of them after the point. A value
  // with too many digits, also one whose scaled form overflows a double,
  // stores the largest value the column holds.
  tb::TTempDir dir;
  tb::TClarionBuilder cla;
  cla.Field(tb::clDecimal, "CUS:TOTAL", 5, 9, 2);
  cla.Record(TByteVec(5, 0));
  THandlePtr h;
  TByteVec image = OpenAt(dir.Write("t.cla", cla.Build()), 1, h);
  ASSERT_TRUE(h);
  // With 2 decimals 1e10 becomes 1000000000000, 13 digits for 9 places. 1e307 times 100 is beyond
  // the largest double, about 1.8e308. Both are answered with tblOk and the limit value, unlike
  // dBASE numbers, which are refused.
  for (double v : {1e10, 1e307, -1e307}) {
    ASSERT_EQ(TblSetField(h.get(), 1, image.data(), F64(v).data()), tblOk);
    // The sign sits in the high half of the first byte and the first digit in the low half, so
    // -9999999.99 is stored as 19 99 99 99 99 and the positive limit as 09 99 99 99 99.
    const uint8_t sign = v < 0 ? 0x10 : 0x00;
    EXPECT_EQ(TByteVec(image.begin(), image.begin() + 5),
              TByteVec({uint8_t(sign | 0x09), 0x99, 0x99, 0x99, 0x99}))
        << v;
    EXPECT_EQ(ReadValue(h.get(), 1, image, 8), F64(v < 0 ? -9999999.99 : 9999999.99)) << v;
  }
  TblClose(h);
}
