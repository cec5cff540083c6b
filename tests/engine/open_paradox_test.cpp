// Opening Paradox tables: header values, field information and names per version.
#include <gtest/gtest.h>

#include "engine/open_support.h"
#include "engine/table_builder.h"

namespace {

using open_support::ExpectFields;
using open_support::Open;

// Builds small Paradox tables in memory, writes them to a temporary folder and checks the handle
// that opening them yields. The parameterised test runs one three-column table through four
// version bytes, which differ in format name and in where the column names begin. The other tests
// each stress one rule with a table of their own: value sizes, block numbers, long names and a
// header too long for its usual 2048 bytes. The fixture owns the folder, so the files are made
// anew for each test.
class OpenParadox : public ::testing::Test {
 protected:
  tb::TTempDir dir;
};

struct TVersionCase {
  uint8_t version;
  const char* name;
  // Where the column names start in a table of exactly three fields; another number of fields
  // moves it.
  int32_t namesOffset3Fields;
};

// OpenParadox already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in Test a second time.
class OpenParadoxVersion : public OpenParadox,
                           public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(OpenParadoxVersion, ReadsHeaderAndFields) {
  const TVersionCase& c = GetParam();
  auto path = dir.Write(
      "t.db", tb::TPxBuilder(c.version, 1)
                  .Field("Name", tb::pxAlpha, 10)
                  .Field("Count", tb::pxShort, 2)
                  .Field("Price", tb::pxNumber, 8)
                  .Record(tb::Join({tb::PdxAlpha("pen", 10), tb::PdxShort(3), tb::PdxNumber(1.5)}))
                  .Record(tb::Join({tb::PdxAlpha("ink", 10), tb::PdxShort(-1), tb::PdxNumber(-2)}))
                  .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_STREQ(h->FormatName, c.name);
  // 10 + 2 + 8 bytes. With a prefix of 0, the record and its data have the same size.
  EXPECT_EQ(h->RecordSize, 20);
  EXPECT_EQ(h->DataSize, 20);
  EXPECT_EQ(h->PrefixSize, 0);
  EXPECT_EQ(h->DataStart, 2048);
  EXPECT_EQ(h->RecordCount, 2);
  EXPECT_EQ(h->DeletedCount, 0);
  EXPECT_EQ(h->BlockSize, 1024);
  EXPECT_EQ(h->BufferSize, 1024);
  EXPECT_EQ(h->FirstBlock, 1);
  EXPECT_EQ(h->LastBlock, 1);
  EXPECT_EQ(h->NamesOffset, c.namesOffset3Fields);
  // A fresh handle stands at the start of the data, the same value as DataStart.
  EXPECT_EQ(h->RecPos, 2048);
  EXPECT_EQ(h->Index.State(), idxNotLookedFor);
  ExpectFields(*h, {{"Name", ftString, 10, 0, 0, 10, 10},
                    {"Count", ftSmallint, 2, 0, 10, 2, 2},
                    {"Price", ftFloat, 8, 0, 12, 8, 8}});
}

// The 18 is 6 bytes of header for each of the three fields, on top of a base that depends on the
// version: 171 + 18 = 189 for PARADOX3, 385 + 18 = 403 for PARADOX7.
INSTANTIATE_TEST_SUITE_P(Versions, OpenParadoxVersion,
                         ::testing::Values(TVersionCase{0x04, "PARADOX3", 171 + 18},
                                           TVersionCase{0x09, "PARADOX4", 203 + 18},
                                           TVersionCase{0x0B, "PARADOX5", 203 + 18},
                                           TVersionCase{0x0C, "PARADOX7", 385 + 18}));

TEST_F(OpenParadox, ValueSizeIsTheStoredSizeButForLogicals) {
  auto path = dir.Write("m.db", tb::TPxBuilder(0x0C, 2)
                                    .Field("Memo", tb::pxMemo, 30)
                                    .Field("Stamp", tb::pxTimestamp, 8)
                                    .Field("Bcd", tb::pxBcd, 4)
                                    .Field("Odd", 7, 3)
                                    .Field("Flag", tb::pxLogical, 1)
                                    .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(h->BlockSize, 2048);
  // The 4 declared for Bcd ends up as its decimals while the column takes 17 bytes, so Odd starts
  // at 38 + 17 = 55. A column of unknown type still occupies its 3 bytes; otherwise Flag would not
  // be found at 58.
  ExpectFields(*h, {{"Memo", ftMemo, 30, 0, 0, 30, 30},
                    {"Stamp", ftDateTime, 8, 0, 30, 8, 8},
                    {"Bcd", ftBCD, 17, 4, 38, 17, 17},  // 17 bytes, 4 decimals
                    {"Odd", ftUnknown, 3, 0, 55, 3, 3},
                    {"Flag", ftBoolean, 1, 0, 58, 1, 2}});  // a logical is handed out in 16 bits
}

TEST_F(OpenParadox, FirstAndLastBlockComeFromTheHeader) {
  // Three records at two to a block need two blocks, which the header states as first 1 and last
  // 2.
  auto path = dir.Write("b.db", tb::TPxBuilder(0x0C, 1)
                                    .Field("A", tb::pxLong, 4)
                                    .RecordsPerBlock(2)
                                    .Record(tb::PdxLong(1))
                                    .Record(tb::PdxLong(2))
                                    .Record(tb::PdxLong(3))
                                    .Blocks(1, 2)
                                    .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(h->FirstBlock, 1);
  EXPECT_EQ(h->LastBlock, 2);
  EXPECT_EQ(h->RecordCount, 3);
}

TEST_F(OpenParadox, LongNamesAreCutTo36) {
  const std::string longName(50, 'N');
  auto path = dir.Write(
      "n.db", tb::TPxBuilder().Field(longName, tb::pxAlpha, 4).Field("B", tb::pxShort, 2).Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(std::string(h->Fields[0].Name), std::string(36, 'N'));
  // The second name is right only if the reader moves past all 50 stored characters of the first,
  // not just the 36 it keeps.
  EXPECT_STREQ(h->Fields[1].Name, "B");
}

TEST_F(OpenParadox, HeaderWithManyFieldsBeyondTheHeadIsReadWhole) {
  tb::TPxBuilder b(0x0C, 4);
  for (int i = 0; i < 200; ++i) b.Field("Column number " + std::to_string(i), tb::pxShort, 2);
  auto path = dir.Write("wide.db", b.Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  // 385 bytes, 200 fields of 6 bytes and 3490 bytes of names with their end marks come to 5075,
  // well over 2048. Head must then hold the whole header, or the last names could not be read.
  EXPECT_GT(h->DataStart, 2048);
  EXPECT_EQ(h->Head.size(), static_cast<size_t>(h->DataStart));
  EXPECT_EQ(h->FieldCount, 200);
  EXPECT_STREQ(h->Fields.back().Name, "Column number 199");
  // 199 columns of 2 bytes stand before the last one.
  EXPECT_EQ(h->Fields.back().Offset, 398);
}

}  // namespace
