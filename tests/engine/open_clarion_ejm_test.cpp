// Opening Clarion and EJM tables: sections, names, kinds, value sizes.
#include <gtest/gtest.h>

#include "engine/open_support.h"
#include "engine/table_builder.h"

namespace {

using open_support::ExpectFields;
using open_support::Open;

// Builds Clarion and EJM tables as byte images, writes them to a temporary directory, opens them
// and compares the resulting handle with sizes worked out by hand. The Clarion tests concern
// finding the data behind sections of varying length, cutting names and choosing kinds; the EJM
// tests concern three-byte descriptors followed by a list of names. Rows given to ExpectFields
// hold name, kind, stated size, decimals, offset, width in the file and size of the decoded value.
class OpenClarion : public ::testing::Test {
 protected:
  tb::TTempDir dir;
};

// The data start can be found only by walking the sections, since each key and array has its own
// length. The first name is padded with spaces to 16 characters, and these must be trimmed.
TEST_F(OpenClarion, StepsOverKeysPicturesAndArrays) {
  auto path = dir.Write("c.dat", tb::TClarionBuilder()
                                     .Field(tb::clString, "CUS:NAME        ", 20)
                                     .Field(tb::clLong, "CUS:NUMBER", 4)
                                     .Key(2)
                                     .Array(3)
                                     .Record(tb::Padded("Ana", 24))
                                     .Record(tb::Padded("Ion", 24), 0x10)
                                     .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_STREQ(h->FormatName, "CLARION2");
  // Header 85, two descriptors of 27, a key of 19 plus 6 for each of 2 parts, an array of 6 plus 4
  // for each of 3 dimensions: 85 + 54 + 31 + 18 = 188.
  EXPECT_EQ(h->DataStart, 85 + 2 * 27 + (19 + 2 * 6) + (6 + 3 * 4));
  EXPECT_EQ(h->DataStart, 188);
  EXPECT_EQ(h->RecordSize, 29);
  EXPECT_EQ(h->DataSize, 24);
  // The prefix stands before the data of each record: 5 + 24 = 29. Field offsets count from the
  // data, not from the prefix.
  EXPECT_EQ(h->PrefixSize, 5);
  EXPECT_EQ(h->RecordCount, 2);
  EXPECT_EQ(h->DeletedCount, 1);
  // Whole records only: 1129 records of 29 bytes make 32741.
  EXPECT_EQ(h->BlockSize, (32768 / 29) * 29);
  EXPECT_EQ(h->FirstBlock, 1);
  ExpectFields(*h, {{"NAME", ftString, 20, 0, 0, 20, 20}, {"NUMBER", ftInteger, 4, 0, 20, 4, 4}});
}

TEST_F(OpenClarion, PicturesCountInTheDataStart) {
  auto path = dir.Write("p.dat", tb::TClarionBuilder()
                                     .Field(tb::clShort, "TBL:A", 2)
                                     .Pictures(2)
                                     .Key(0)
                                     .Array(0)
                                     .Record({1, 0})
                                     .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  // A key or array with no parts still takes its fixed 19 or 6 bytes. With two pictures of 258
  // bytes the sum is 85 + 27 + 19 + 516 + 6 = 653.
  EXPECT_EQ(h->DataStart, 85 + 27 + 19 + 2 * 258 + 6);
}

TEST_F(OpenClarion, NamesKeepCharacters5To15) {
  auto path = dir.Write("n.dat", tb::TClarionBuilder()
                                     .Field(tb::clString, "CUS:FIRSTNAMEXYZ", 2)
                                     .Field(tb::clString, std::string("\0CUS:HIDDEN", 11), 2)
                                     .Field(tb::clString, "AB:C", 2)
                                     .Field(tb::clString, "PRE: \x01SPACED \t", 2)
                                     .Field(tb::clString, "CUSTOMER:LONGNAME", 2)
                                     .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  ASSERT_EQ(h->FieldCount, 5);
  // The name is cut by position, not at the colon: characters 5 to 15 are at most 11, so the final
  // Z is lost.
  EXPECT_STREQ(h->Fields[0].Name, "FIRSTNAMEXY");
  // A zero at the very start ends the name before the cut. The explicit length 11 is what lets the
  // builder receive text after that zero.
  EXPECT_STREQ(h->Fields[1].Name, "");
  // Four characters leave nothing from the fifth on.
  EXPECT_STREQ(h->Fields[2].Name, "");
  // Control characters are trimmed along with spaces, at both ends.
  EXPECT_STREQ(h->Fields[3].Name, "SPACED");
  // A longer prefix is not recognised, so its tail and the colon remain in the name.
  EXPECT_STREQ(h->Fields[4].Name, "OMER:LONGNA");
}

// A long becomes a date when its name contains DATE in either case, which UPDATED does and DAT
// does not. A short named DATE stays a number.
TEST_F(OpenClarion, DateRuleOneByteIntegersAndPackedDecimals) {
  auto path = dir.Write("k.dat", tb::TClarionBuilder()
                                     .Field(tb::clLong, "TBL:BIRTHDATE", 4)
                                     .Field(tb::clLong, "TBL:DateOfIssue", 4)
                                     .Field(tb::clLong, "TBL:UPDATED", 4)
                                     .Field(tb::clLong, "TBL:DAT", 4)
                                     .Field(tb::clLong, "TBL:DAY", 4)
                                     .Field(tb::clShort, "TBL:DATE", 2)
                                     .Field(tb::clByte, "TBL:FLAG", 4)
                                     .Field(tb::clDecimal, "TBL:AMOUNT", 5, 9, 2)
                                     .Field(tb::clReal, "TBL:RATE", 8)
                                     .Field(tb::clGroup, "TBL:GROUP", 6)
                                     .Field(tb::clPicture, "TBL:PIC", 3)
                                     .Field(9, "TBL:ODD", 3)
                                     .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  // FLAG states 4 bytes but is read as 1, while AMOUNT still begins at 22 + 4 = 26. Unsupported
  // type 9 keeps its bytes as ftUnknown.
  ExpectFields(*h, {{"BIRTHDATE", ftDate, 4, 0, 0, 4, 4},
                    {"DateOfIssue", ftDate, 4, 0, 4, 4, 4},
                    {"UPDATED", ftDate, 4, 0, 8, 4, 4},
                    {"DAT", ftInteger, 4, 0, 12, 4, 4},
                    {"DAY", ftInteger, 4, 0, 16, 4, 4},
                    {"DATE", ftSmallint, 2, 0, 20, 2, 2},
                    {"FLAG", ftSmallint, 4, 0, 22, 1, 2},
                    {"AMOUNT", ftFloat, 5, 2, 26, 5, 8},
                    {"RATE", ftFloat, 8, 0, 31, 8, 8},
                    {"GROUP", ftArray, 6, 0, 39, 6, 6},
                    {"PIC", ftGraphic, 3, 0, 45, 3, 10},
                    {"ODD", ftUnknown, 3, 0, 48, 3, 3}});
  // SubKind separates storage forms that share a kind: FLAG and DATE are both ftSmallint, AMOUNT
  // and RATE both ftFloat, yet their bytes are decoded differently.
  EXPECT_EQ(h->Fields[6].SubKind, 1);
  EXPECT_EQ(h->Fields[7].SubKind, 2);
  EXPECT_EQ(h->Fields[7].Precision, 9);
  EXPECT_EQ(h->Fields[0].SubKind, 0);
}

// Columns may overlap or leave gaps, so an offset must not be computed by adding up widths. OVER
// shares byte 0 with B.
TEST_F(OpenClarion, OffsetsAreTakenAsStored) {
  auto path = dir.Write("o.dat", tb::TClarionBuilder()
                                     .FieldAt(tb::clByte, "TBL:B", 0, 2)
                                     .FieldAt(tb::clString, "TBL:S", 2, 6)
                                     .FieldAt(tb::clShort, "TBL:OVER", 0, 2)
                                     .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(h->Fields[0].FileWidth, 1);
  EXPECT_EQ(h->Fields[1].Offset, 2);
  EXPECT_EQ(h->Fields[2].Offset, 0);
}

TEST_F(OpenClarion, SectionsBeyondTheHeadAreReadWhole) {
  tb::TClarionBuilder b;
  // Ten pictures of 258 bytes alone take 2580 bytes. The two arrays differ in length, so the
  // second is found only by measuring the first.
  b.Field(tb::clString, "TBL:NAME", 10).Pictures(10).Array(2).Array(5).Record(tb::Padded("a", 10));
  auto path = dir.Write("long.dat", b.Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(h->DataStart, static_cast<int32_t>(b.DataStart()));
  EXPECT_GT(h->DataStart, 2048);
  EXPECT_GT(h->Head.size(), static_cast<size_t>(kHeadSize));
}

class OpenEjm : public ::testing::Test {
 protected:
  tb::TTempDir dir;
};

TEST_F(OpenEjm, ReadsHeaderDescriptorsAndNames) {
  auto path = dir.Write("e.ejm", tb::TEjmBuilder()
                                     .Field("WORD", ftString, 30)
                                     .Field("COUNT", ftInteger, 4)
                                     .Field("WHEN", ftDate, 3)
                                     .Field("PRICE", ftFloat, 8, 2)
                                     .DeletedCount(5)
                                     .Record(tb::Padded("alpha", 45, 0))
                                     .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_STREQ(h->FormatName, "EJM");
  // Descriptors take 3 bytes each, so four of them put the names at 97.
  EXPECT_EQ(h->NamesOffset, 85 + 12);
  // Each name takes one byte more than its text, so WORD counts 5. The data begins at 119.
  EXPECT_EQ(h->DataStart, 85 + 12 + 5 + 6 + 5 + 6);
  EXPECT_EQ(h->RecordSize, 46);
  EXPECT_EQ(h->DataSize, 45);
  EXPECT_EQ(h->PrefixSize, 1);
  EXPECT_EQ(h->RecordCount, 1);
  // Comes from the header and is not recounted: the file holds a single record.
  EXPECT_EQ(h->DeletedCount, 5);
  EXPECT_EQ(h->BlockSize, (32768 / 46) * 46);
  ExpectFields(*h, {{"WORD", ftString, 30, 0, 0, 30, 30},
                    {"COUNT", ftInteger, 4, 0, 30, 4, 4},
                    {"WHEN", ftDate, 3, 0, 34, 3, 3},
                    {"PRICE", ftFloat, 8, 2, 37, 8, 8}});
}

TEST_F(OpenEjm, NamesOfTwoColumnsBeginAt91) {
  auto path =
      dir.Write("e2", tb::TEjmBuilder().Field("A", ftString, 30).Field("B", ftInteger, 4).Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(h->NamesOffset, 91);
  EXPECT_EQ(h->Fields[1].Offset, 30);
}

// The kind byte is used directly as a field kind up to 37. Higher values still need their width,
// or the offsets of later columns would shift.
TEST_F(OpenEjm, KindAbove37IsUnknownWithItsStoredWidth) {
  auto path = dir.Write(
      "k",
      tb::TEjmBuilder().Field("LAST", 37, 6).Field("ODD", 38, 5).Field("HIGH", 255, 2).Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  ExpectFields(*h, {{"LAST", ftFMTBcd, 6, 0, 0, 6, 6},
                    {"ODD", ftUnknown, 5, 0, 6, 5, 5},
                    {"HIGH", ftUnknown, 2, 0, 11, 2, 2}});
}

TEST_F(OpenEjm, NamesBeyondTheHeadAreReadWhole) {
  tb::TEjmBuilder b;
  // Descriptors end at 85 + 150 * 3 = 535, but the names run on to 4925, so the head must be
  // extended to reach the last of them.
  for (int i = 0; i < 150; ++i)
    b.Field("a rather long column name " + std::to_string(i), ftString, 2);
  auto path = dir.Write("wide", b.Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_GT(h->DataStart, 2048);
  EXPECT_EQ(h->Head.size(), static_cast<size_t>(h->DataStart));
  ASSERT_EQ(h->FieldCount, 150);
  EXPECT_STREQ(h->Fields.back().Name, "a rather long column name 149");
  EXPECT_EQ(h->Fields.back().Offset, 298);
}

TEST_F(OpenEjm, LongNamesAreCutTo36) {
  auto path = dir.Write(
      "n",
      tb::TEjmBuilder().Field(std::string(40, 'x'), ftString, 2).Field("y", ftString, 2).Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(std::string(h->Fields[0].Name), std::string(36, 'x'));
  // The cut applies to the kept name only. Reading must still pass all 40 characters, or y would
  // be found at the wrong place.
  EXPECT_STREQ(h->Fields[1].Name, "y");
}

}  // namespace
