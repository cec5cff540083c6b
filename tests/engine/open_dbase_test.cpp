// Opening dBASE tables: header values, descriptors in both layouts, long headers.
#include <gtest/gtest.h>

#include "engine/open_support.h"
#include "engine/table_builder.h"

namespace {

using open_support::ExpectFields;
using open_support::Open;

// Builds dBASE files with a chosen version byte, opens them and checks the handle: positions and
// buffer sizes from the header, then the columns read from the descriptors. The version decides
// between the short layout, a header of 32 bytes with descriptors of 32, and the long one of 68
// and 48. Descriptors end at a terminator, while the data starts where the header length says.
class OpenDBase : public ::testing::Test {
 protected:
  tb::TTempDir dir;
};

TEST_F(OpenDBase, SetsHeaderValuesAndDescriptors) {
  auto path = dir.Write("people.dbf", tb::TDbfBuilder(0x03)
                                          .Field("NAME", 'C', 20)
                                          .Field("AGE", 'N', 3)
                                          .Field("BORN", 'D', 8)
                                          .Record({"Ana", "31", "19950102"})
                                          .Record({"Ion", "40", "19860304"}, true)
                                          .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(h->Format, fmtDBase3);
  EXPECT_STREQ(h->FormatName, "dBASE3");
  EXPECT_EQ(h->RecordCount, 2);
  // The dBASE header stores no count of deleted records, so this stays 0 although the second
  // record was built with its flag set.
  EXPECT_EQ(h->DeletedCount, 0);
  EXPECT_EQ(h->DataStart, 32 + 3 * 32 + 1);
  EXPECT_EQ(h->RecordSize, 32);
  EXPECT_EQ(h->DataSize, 31);
  EXPECT_EQ(h->PrefixSize, 1);
  // Records of 32 bytes divide 32768 evenly, so no space is lost: 1024 records.
  EXPECT_EQ(h->BlockSize, 32768);
  EXPECT_EQ(h->BufferSize, 32768);
  // Opening leaves the handle before the first record, with the file position already at the data.
  EXPECT_EQ(h->RecPos, h->DataStart);
  EXPECT_EQ(h->BufferPos, h->DataStart);
  EXPECT_EQ(h->RecNo, 0);
  // Opening does not search for an index; that is left until later.
  EXPECT_EQ(h->Index.State(), idxNotLookedFor);
  EXPECT_EQ(h->FirstBlock, 1);
  EXPECT_EQ(h->TrailerSize, 0);
  EXPECT_NE(h->Buffer, nullptr);
  // The head keeps its full size even though this header is just 129 bytes long.
  EXPECT_EQ(h->Head.size(), static_cast<size_t>(kHeadSize));
  ExpectFields(*h, {{"NAME", ftString, 20, 0, 0, 20, 20},
                    {"AGE", ftFloat, 3, 0, 20, 3, 8},
                    {"BORN", ftDate, 8, 0, 23, 8, 4}});
  EXPECT_EQ(TblClose(h), tblOk);
}

TEST_F(OpenDBase, BlockIsTheWholeRecordsThatFitIn32768Bytes) {
  // Adding the deletion flag gives records of 10, 100 and 255 bytes, hence blocks of 32760, 32700
  // and 32640.
  for (uint8_t width : {9, 99, 254}) {
    auto path = dir.Write("b.dbf", tb::TDbfBuilder().Field("T", 'C', width).Build());
    THandlePtr h;
    ASSERT_EQ(Open(path, h), tblOk);
    const int32_t rs = width + 1;
    EXPECT_EQ(h->BlockSize, (32768 / rs) * rs) << rs;
    EXPECT_EQ(h->BufferSize, h->BlockSize);
    TblClose(h);
  }
}

// Width and decimals choose the kind of a number: 6 without decimals is a smallint, 11 an integer,
// and 6 with 2 decimals a float. G has no kind of its own but keeps its width.
TEST_F(OpenDBase, KindsAndValueSizesOfEveryTypeCharacter) {
  auto path = dir.Write("k.dbf", tb::TDbfBuilder(0x83)
                                     .Field("S", 'N', 6)
                                     .Field("F62", 'N', 6, 2)
                                     .Field("I", 'F', 11)
                                     .Field("L", 'L', 1)
                                     .Field("M", 'M', 10)
                                     .Field("G", 'G', 10)
                                     .Field("C", 'C', 2)
                                     .Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  ExpectFields(*h, {{"S", ftSmallint, 6, 0, 0, 6, 2},
                    {"F62", ftFloat, 6, 2, 6, 6, 8},
                    {"I", ftInteger, 11, 0, 12, 11, 4},
                    {"L", ftBoolean, 1, 0, 23, 1, 2},
                    {"M", ftMemo, 10, 0, 24, 10, 10},
                    {"G", ftUnknown, 10, 0, 34, 10, 10},
                    {"C", ftString, 2, 0, 44, 2, 2}});
}

// A record size of 1 is the flag byte alone. That is enough to open, unlike size 0.
TEST_F(OpenDBase, TerminatorAtFirstDescriptorGivesNoFields) {
  auto path = dir.Write("e.dbf", tb::TDbfBuilder().RecordSize(1).Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(h->FieldCount, 0);
  EXPECT_TRUE(h->Fields.empty());
  EXPECT_EQ(h->DataSize, 0);
}

// Eleven characters fill the name space of the descriptor, so reading must stop by length and add
// its own zero.
TEST_F(OpenDBase, NameOfElevenCharactersWithoutZeroKeepsAll) {
  auto path = dir.Write("n.dbf", tb::TDbfBuilder().Field("ABCDEFGHIJK", 'C', 4).Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_STREQ(h->Fields.at(0).Name, "ABCDEFGHIJK");
}

TEST_F(OpenDBase, LongLayoutOfVersion5And7) {
  for (auto [version, name] : {std::pair<uint8_t, const char*>{0x05, "dBASE5"}, {0x9B, "dBASE7"}}) {
    auto path = dir.Write("v.dbf", tb::TDbfBuilder(version)
                                       .Field("TWENTY_CHARACTERS_XX", 'C', 12)
                                       .Field("QTY", 'N', 11)
                                       .Field("WHEN", 'D', 8)
                                       .Record({"abc", "7", "20260101"})
                                       .Build());
    THandlePtr h;
    ASSERT_EQ(Open(path, h), tblOk) << name;
    EXPECT_STREQ(h->FormatName, name);
    // Three descriptors: 68 + 144 + 1 = 213.
    EXPECT_EQ(h->DataStart, 68 + 3 * 48 + 1);
    EXPECT_EQ(h->RecordSize, 1 + 12 + 11 + 8);
    // The long layout has room for longer names, but the handle keeps 11 characters.
    ExpectFields(*h, {{"TWENTY_CHAR", ftString, 12, 0, 0, 12, 12},
                      {"QTY", ftInteger, 11, 0, 12, 11, 4},
                      {"WHEN", ftDate, 8, 0, 23, 8, 4}});
  }
}

TEST_F(OpenDBase, DataStartIsTheStatedHeaderLengthPastThePadding) {
  auto path =
      dir.Write("p.dbf", tb::TDbfBuilder().Field("A", 'C', 3).PadAfterTerminator(263).Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  // The terminator ends at byte 65. Starting the data there would read the 263 bytes of padding as
  // records; the right start is 328.
  EXPECT_EQ(h->DataStart, 32 + 32 + 1 + 263);
  EXPECT_EQ(h->RecPos, h->DataStart);
}

TEST_F(OpenDBase, HeaderLongerThanTheHeadIsReadWhole) {
  tb::TDbfBuilder b;
  for (int i = 0; i < 100; ++i) b.Field("F" + std::to_string(i), i % 2 ? 'N' : 'C', 5);
  b.Record(std::vector<std::string>(100, "1"));
  auto path = dir.Write("wide.dbf", b.Build());
  THandlePtr h;
  ASSERT_EQ(Open(path, h), tblOk);
  EXPECT_EQ(h->FieldCount, 100);
  EXPECT_EQ(h->DataStart, 32 + 100 * 32 + 1);
  // The header takes 32 + 3200 + 1 = 3233 bytes, and the head grows to exactly that so the last
  // descriptor can be read.
  EXPECT_EQ(h->Head.size(), static_cast<size_t>(h->DataStart));
  EXPECT_STREQ(h->Fields.back().Name, "F99");
  EXPECT_EQ(h->Fields.back().Offset, 99 * 5);
  EXPECT_EQ(h->RecordSize, 501);
}

TEST_F(OpenDBase, TenByteFileIsDetectedButRefused) {
  // Missing header bytes read as 0: detected as dBASE3, record size 0 is unusable.
  auto path = dir.Write("ten", tb::TByteVec{3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  THandlePtr h;
  // Detection has succeeded, so the result is tblInvalidFile rather than tblUnsupportedFormat.
  EXPECT_EQ(Open(path, h), tblInvalidFile);
  EXPECT_EQ(h, nullptr);
}

}  // namespace
